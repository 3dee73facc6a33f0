#ifndef LOOMFIX_RESULTS_DBPAGETIXING_H
#define LOOMFIX_RESULTS_DBPAGETIXING_H

#include "RecordItemDelegate.h"
#include "RecordListPage.h"
#include "RecordPanels.h"

// Category page 10: the reminders.
class DBPageTixing : public RecordPage<RemindersDataItem, reminder_view, RemindersItemDelegate> {
public:
    explicit DBPageTixing(ResultSource &source, QWidget *parent = nullptr)
        : RecordPage(source, parent, ResultCategory::REMINDERS, &DBHolder::remindersItems)
    {
    }
};

#endif
