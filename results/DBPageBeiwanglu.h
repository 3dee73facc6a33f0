#ifndef LOOMFIX_RESULTS_DBPAGEBEIWANGLU_H
#define LOOMFIX_RESULTS_DBPAGEBEIWANGLU_H

#include "RecordItemDelegate.h"
#include "RecordListPage.h"
#include "RecordPanels.h"

// Category page 8: the notes.
class DBPageBeiwanglu : public RecordPage<NotesDataItem, notes_view, NotesItemDelegate> {
public:
    explicit DBPageBeiwanglu(ResultSource &source, QWidget *parent = nullptr)
        : RecordPage(source, parent, ResultCategory::NOTES, &DBHolder::notesItems)
    {
    }
};

#endif
