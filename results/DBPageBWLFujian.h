#ifndef LOOMFIX_RESULTS_DBPAGEBWLFUJIAN_H
#define LOOMFIX_RESULTS_DBPAGEBWLFUJIAN_H

#include "GridPage.h"

// Category page 12: the note attachments.
class DBPageBWLFujian : public ModelGridPage<NotesAttachModel, NotesAttachItemDelegate> {
public:
    explicit DBPageBWLFujian(QWidget *parent = nullptr);
    // Loads the attachments of the result store.
    void updateUI();

protected:
    int itemCount() const override;
};

#endif
