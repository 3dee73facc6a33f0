#ifndef LOOMFIX_RESULTS_DBPAGELOCALIMG_H
#define LOOMFIX_RESULTS_DBPAGELOCALIMG_H

#include <QString>
#include <QWidget>

// Category page 4: the device's pictures.
class DBPageLocalimg : public QWidget {
public:
    explicit DBPageLocalimg(QWidget *parent = nullptr) : QWidget(parent) {}
    void updateUI() {}
    void clearData() {}
    // Fits the picture grid to the width.
    void resize(int) {}
};

#endif
