#ifndef LOOMFIX_RESULTS_PICTUREFILEPAGE_H
#define LOOMFIX_RESULTS_PICTUREFILEPAGE_H

#include <map>
#include <string>

#include "DBHolder.h"
#include "GridPage.h"
#include "ResultCategories.h"

class ResultSource;

// A category page of pictures kept as local files: one list of the result
// store maps each picture's key to its file, and the tiles follow the keys'
// order, numbered from 1.
class PictureFilePage : public ModelGridPage<WchatAttachModel, WchatAttachItemDelegate> {
public:
    using Pictures = std::map<std::string, std::string> DBHolder::*;

    // Loads the pictures of the result store.
    void updateUI();

protected:
    PictureFilePage(ResultSource &source, QWidget *parent, ResultCategory category, Pictures pictures,
                    int checkBoxPoints);
    int itemCount() const override;

private:
    ResultSource &source;
    const Pictures pictures;
};

#endif
