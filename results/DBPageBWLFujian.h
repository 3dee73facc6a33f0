#ifndef LOOMFIX_RESULTS_DBPAGEBWLFUJIAN_H
#define LOOMFIX_RESULTS_DBPAGEBWLFUJIAN_H

#include "GridPage.h"

class ResultSource;

// Category page 12: the note attachments.
class DBPageBWLFujian : public ModelGridPage<NotesAttachModel, NotesAttachItemDelegate> {
public:
    explicit DBPageBWLFujian(ResultSource &source, QWidget *parent = nullptr);
    // Loads the attachments of the result store.
    void updateUI();

protected:
    int itemCount() const override;

private:
    ResultSource &source;
};

#endif
