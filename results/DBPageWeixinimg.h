#ifndef LOOMFIX_RESULTS_DBPAGEWEIXINIMG_H
#define LOOMFIX_RESULTS_DBPAGEWEIXINIMG_H

#include "PictureFilePage.h"

// Category page 5: the WeChat pictures.
class DBPageWeixinimg : public PictureFilePage {
public:
    explicit DBPageWeixinimg(QWidget *parent = nullptr) : PictureFilePage(parent, &DBHolder::weixinImages, 14) {}
};

#endif
