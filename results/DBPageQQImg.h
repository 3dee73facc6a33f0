#ifndef LOOMFIX_RESULTS_DBPAGEQQIMG_H
#define LOOMFIX_RESULTS_DBPAGEQQIMG_H

#include "PictureFilePage.h"

// Category page 6: the QQ pictures.
class DBPageQQImg : public PictureFilePage {
public:
    explicit DBPageQQImg(QWidget *parent = nullptr) : PictureFilePage(parent, &DBHolder::qqImages, 13) {}
};

#endif
