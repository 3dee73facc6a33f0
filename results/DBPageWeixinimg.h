#ifndef LOOMFIX_RESULTS_DBPAGEWEIXINIMG_H
#define LOOMFIX_RESULTS_DBPAGEWEIXINIMG_H

#include <QString>
#include <QWidget>

// Category page 5: the WeChat pictures.
class DBPageWeixinimg : public QWidget {
public:
    explicit DBPageWeixinimg(QWidget *parent = nullptr) : QWidget(parent) {}
    void updateUI() {}
    void clearData() {}
    // Fits the picture grid to the width.
    void resize(int) {}
};

#endif
