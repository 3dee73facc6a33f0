#ifndef LOOMFIX_RESULTS_DBPAGESAFARI_H
#define LOOMFIX_RESULTS_DBPAGESAFARI_H

#include "RecordItemDelegate.h"
#include "RecordListPage.h"
#include "RecordPanels.h"

// Category page 11: the Safari history.
class DBPageSafari : public RecordPage<SafariDataItem, safari_view, SafariItemDelegate> {
public:
    explicit DBPageSafari(ResultSource &source, QWidget *parent = nullptr)
        : RecordPage(source, parent, ResultCategory::SAFARI, &DBHolder::safariItems)
    {
    }
};

#endif
