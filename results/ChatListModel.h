#ifndef LOOMFIX_RESULTS_CHATLISTMODEL_H
#define LOOMFIX_RESULTS_CHATLISTMODEL_H

#include "FilterListModel.h"

// A contact list of a chat page. Besides its rows it remembers, for the
// page's list column, the states of the column's select-all box and its hide
// boxes while this list is shown; it never acts on them itself.
class ChatListModel : public FilterModelBase {
public:
    using FilterModelBase::FilterModelBase;

    // Reorders the shown rows by a ListSortMode; another mode keeps the order.
    virtual void sort(int mode) = 0;

    bool isHeadcheckSelect() const { return headcheck; }
    void setHeadcheckStatus(bool select) { headcheck = select; }
    bool isNochatSelect() const { return nochat; }
    void setNochatSelect(bool select) { nochat = select; }
    bool isHideNormalSelect() const { return hideNormal; }
    void setHideNormalSelect(bool select) { hideNormal = select; }
    void clearStatus() { headcheck = nochat = hideNormal = false; }

private:
    bool headcheck = false;
    bool nochat = false;
    bool hideNormal = false;
};

#endif
