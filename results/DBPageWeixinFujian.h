#ifndef LOOMFIX_RESULTS_DBPAGEWEIXINFUJIAN_H
#define LOOMFIX_RESULTS_DBPAGEWEIXINFUJIAN_H

#include "AccountChooserPage.h"

// Category page 13: the WeChat accounts whose attachments can be shown.
class DBPageWeixinFujian : public WeixinChooserPage {
    Q_OBJECT
public:
    explicit DBPageWeixinFujian(ResultSource &source, QWidget *parent = nullptr);
};

#endif
