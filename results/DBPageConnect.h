#ifndef LOOMFIX_RESULTS_DBPAGECONNECT_H
#define LOOMFIX_RESULTS_DBPAGECONNECT_H

#include <QString>
#include <QWidget>

// Category page 0: the contacts.
class DBPageConnect : public QWidget {
public:
    explicit DBPageConnect(QWidget *parent = nullptr) : QWidget(parent) {}
    void updateUI() {}
    void clearData() {}
    void resize() {}
};

#endif
