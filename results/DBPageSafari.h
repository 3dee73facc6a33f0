#ifndef LOOMFIX_RESULTS_DBPAGESAFARI_H
#define LOOMFIX_RESULTS_DBPAGESAFARI_H

#include <QString>
#include <QWidget>

// Category page 11: the Safari history.
class DBPageSafari : public QWidget {
public:
    explicit DBPageSafari(QWidget *parent = nullptr) : QWidget(parent) {}
    void updateUI() {}
    void clearData() {}
    // Fits the list to the width.
    void resize(int) {}
};

#endif
