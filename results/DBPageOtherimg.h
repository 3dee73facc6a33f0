#ifndef LOOMFIX_RESULTS_DBPAGEOTHERIMG_H
#define LOOMFIX_RESULTS_DBPAGEOTHERIMG_H

#include "PictureFilePage.h"

// Category page 7: the pictures of other apps.
class DBPageOtherimg : public PictureFilePage {
public:
    explicit DBPageOtherimg(ResultSource &source, QWidget *parent = nullptr)
        : PictureFilePage(source, parent, ResultCategory::OTHER_IMAGES, &DBHolder::otherImages, 13)
    {
    }
};

#endif
