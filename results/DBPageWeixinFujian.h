#ifndef LOOMFIX_RESULTS_DBPAGEWEIXINFUJIAN_H
#define LOOMFIX_RESULTS_DBPAGEWEIXINFUJIAN_H

#include "AccountChooserPage.h"

// Category page 13: the WeChat accounts whose attachments can be shown.
class DBPageWeixinFujian : public WeixinChooserPage {
    Q_OBJECT
public:
    explicit DBPageWeixinFujian(QWidget *parent = nullptr);

public slots:
    void dirClick() override;
};

#endif
