#ifndef LOOMFIX_RESULTS_DBPAGEOTHERIMG_H
#define LOOMFIX_RESULTS_DBPAGEOTHERIMG_H

#include <QString>
#include <QWidget>

// Category page 7: the other apps' pictures.
class DBPageOtherimg : public QWidget {
public:
    explicit DBPageOtherimg(QWidget *parent = nullptr) : QWidget(parent) {}
    void updateUI() {}
    void clearData() {}
    // Fits the picture grid to the width.
    void resize(int) {}
};

#endif
