#ifndef LOOMFIX_RESULTS_DBPAGERILI_H
#define LOOMFIX_RESULTS_DBPAGERILI_H

#include <QString>
#include <QWidget>

// Category page 9: the calendar events.
class DBPageRili : public QWidget {
public:
    explicit DBPageRili(QWidget *parent = nullptr) : QWidget(parent) {}
    void updateUI() {}
    void clearData() {}
    // Fits the list to the width.
    void resize(int) {}
};

#endif
