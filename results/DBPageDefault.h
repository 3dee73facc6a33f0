#ifndef LOOMFIX_RESULTS_DBPAGEDEFAULT_H
#define LOOMFIX_RESULTS_DBPAGEDEFAULT_H

#include <QString>
#include <QWidget>

// Category page 17: shown while a scan runs and nothing is chosen yet.
class DBPageDefault : public QWidget {
public:
    explicit DBPageDefault(QWidget *parent = nullptr) : QWidget(parent) {}
};

#endif
