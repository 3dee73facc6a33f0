#ifndef LOOMFIX_RESULTS_DBPAGEMESSAGE_H
#define LOOMFIX_RESULTS_DBPAGEMESSAGE_H

#include <QString>
#include <QWidget>

// Category page 1: the message conversations.
class DBPageMessage : public QWidget {
public:
    explicit DBPageMessage(QWidget *parent = nullptr) : QWidget(parent) {}
    void updateUI() {}
    void clearData() {}
    void resize() {}
};

#endif
