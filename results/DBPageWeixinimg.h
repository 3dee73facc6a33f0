#ifndef LOOMFIX_RESULTS_DBPAGEWEIXINIMG_H
#define LOOMFIX_RESULTS_DBPAGEWEIXINIMG_H

#include "PictureFilePage.h"

// Category page 5: the WeChat pictures.
class DBPageWeixinimg : public PictureFilePage {
public:
    explicit DBPageWeixinimg(ResultSource &source, QWidget *parent = nullptr)
        : PictureFilePage(source, parent, ResultCategory::WEIXIN_IMAGES, &DBHolder::weixinImages, 14)
    {
    }
};

#endif
