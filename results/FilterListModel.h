#ifndef LOOMFIX_RESULTS_FILTERLISTMODEL_H
#define LOOMFIX_RESULTS_FILTERLISTMODEL_H

#include <QString>
#include <algorithm>
#include <vector>

#include "RecordListModel.h"

// The rules a list's filter applies. Each filter starts again from every row,
// shown or hidden, so rules never combine.
enum ListFilterFlag {
    FILTER_KEEP_MARKED = 2,  // record lists: keep only the rows holding deleted records
    FILTER_KEEP_CHATTED = 2, // chat lists: keep only the contacts with messages
    FILTER_SEARCH = 4,       // keep the rows that contain the text
    FILTER_KEEP_DELETED = 8, // chat lists: keep only the contacts with deleted messages
    FILTER_SHOW_ALL = 16,
};

// The orders of a chat list's sort.
enum ListSortMode {
    SORT_TIME_ASCENDING = 1,
    SORT_TIME_DESCENDING = 2,
    SORT_COUNT_ASCENDING = 3,
    SORT_COUNT_DESCENDING = 4,
};

// A record list that a search or the hide box can narrow.
class FilterModelBase : public RecordModelBase {
public:
    using RecordModelBase::RecordModelBase;
    virtual void filter(int flags, const QString &text) = 0;
};

// Rules says how rows sort and match:
//   static bool before(const Item &a, const Item &b)   the shown order;
//   static bool contains(const Item &item, const QString &text)   the search;
//   static bool marked(const Item &item)   the row holds deleted records.
// The rows a filter puts aside keep their ticks and come back with them.
// Interface is FilterModelBase or an interface derived from it.
template <typename Item, typename Rules, typename Interface = FilterModelBase>
class FilterListModel : public RecordListModel<Item, Interface> {
    using Base = RecordListModel<Item, Interface>;

public:
    using Base::Base;

    // Rows left aside by an earlier filter belong to the earlier list: they
    // go too, or the next filter would bring them back beside the new rows.
    void initData(const std::vector<Item> &items)
    {
        hidden.clear();
        Base::initData(items);
    }

    void clearData() override
    {
        hidden.clear();
        Base::clearData();
    }

    void filter(int flags, const QString &text) override
    {
        std::vector<Item> all;
        this->getData(all);
        all.insert(all.end(), hidden.begin(), hidden.end());
        hidden.clear();
        std::stable_sort(all.begin(), all.end(), Rules::before);
        std::vector<Item> shown;
        for (Item &item : all)
            (keeps(flags, text, item) ? shown : hidden).push_back(std::move(item));
        Base::initData(shown);
    }

protected:
    // Whether a filter with these flags shows the row; the rows it does not
    // show are put aside.
    virtual bool keeps(int flags, const QString &text, const Item &item) const
    {
        if (flags & FILTER_SEARCH)
            return text.isEmpty() || Rules::contains(item, text);
        if (flags & FILTER_SHOW_ALL)
            return true;
        if (flags & FILTER_KEEP_MARKED)
            return Rules::marked(item);
        return true;
    }

    // Reorders the shown rows; the rows put aside keep their order.
    template <typename Less>
    void sortShown(Less less)
    {
        std::vector<Item> shown;
        this->getData(shown);
        std::stable_sort(shown.begin(), shown.end(), less);
        Base::initData(shown);
    }

private:
    std::vector<Item> hidden;
};

#endif
