#ifndef LOOMFIX_RESULTS_DBPAGELOCALIMG_H
#define LOOMFIX_RESULTS_DBPAGELOCALIMG_H

#include "GridPage.h"

class ResultSource;

// Category page 4: the device's own pictures, each an encoded image kept in
// the result store.
class DBPageLocalimg : public ModelGridPage<WchatAttachModel, WchatAttachItemDelegate> {
public:
    explicit DBPageLocalimg(ResultSource &source, QWidget *parent = nullptr);
    // Loads the pictures of the result store.
    void updateUI();

protected:
    int itemCount() const override;

private:
    ResultSource &source;
};

#endif
