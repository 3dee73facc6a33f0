#ifndef LOOMFIX_RESULTS_DBPAGEQQIMG_H
#define LOOMFIX_RESULTS_DBPAGEQQIMG_H

#include <QString>
#include <QWidget>

// Category page 6: the QQ pictures.
class DBPageQQImg : public QWidget {
public:
    explicit DBPageQQImg(QWidget *parent = nullptr) : QWidget(parent) {}
    void updateUI() {}
    void clearData() {}
    // Fits the picture grid to the width.
    void resize(int) {}
};

#endif
