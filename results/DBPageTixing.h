#ifndef LOOMFIX_RESULTS_DBPAGETIXING_H
#define LOOMFIX_RESULTS_DBPAGETIXING_H

#include <QString>
#include <QWidget>

// Category page 10: the reminders.
class DBPageTixing : public QWidget {
public:
    explicit DBPageTixing(QWidget *parent = nullptr) : QWidget(parent) {}
    void updateUI() {}
    void clearData() {}
    // Fits the list to the width.
    void resize(int) {}
};

#endif
