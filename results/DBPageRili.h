#ifndef LOOMFIX_RESULTS_DBPAGERILI_H
#define LOOMFIX_RESULTS_DBPAGERILI_H

#include "RecordItemDelegate.h"
#include "RecordListPage.h"
#include "RecordPanels.h"

// Category page 9: the calendar events.
class DBPageRili : public RecordPage<CalendarDataItem, calendar_view, CalendarItemDelegate> {
public:
    explicit DBPageRili(ResultSource &source, QWidget *parent = nullptr)
        : RecordPage(source, parent, ResultCategory::CALENDAR, &DBHolder::calendarItems)
    {
    }
};

#endif
