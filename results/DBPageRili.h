#ifndef LOOMFIX_RESULTS_DBPAGERILI_H
#define LOOMFIX_RESULTS_DBPAGERILI_H

#include "RecordItemDelegate.h"
#include "RecordListPage.h"
#include "RecordPanels.h"

// Category page 9: the calendar events.
class DBPageRili : public RecordPage<CalendarDataItem, calendar_view, CalendarItemDelegate> {
public:
    explicit DBPageRili(QWidget *parent = nullptr) : RecordPage(parent, &DBHolder::calendarItems) {}
};

#endif
