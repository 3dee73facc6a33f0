#ifndef LOOMFIX_RESULTS_DBPAGEQQIMG_H
#define LOOMFIX_RESULTS_DBPAGEQQIMG_H

#include "PictureFilePage.h"

// Category page 6: the QQ pictures.
class DBPageQQImg : public PictureFilePage {
public:
    explicit DBPageQQImg(ResultSource &source, QWidget *parent = nullptr)
        : PictureFilePage(source, parent, ResultCategory::QQ_IMAGES, &DBHolder::qqImages, 13)
    {
    }
};

#endif
