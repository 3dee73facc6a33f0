#ifndef LOOMFIX_RESULTS_DBPAGEBEIWANGLU_H
#define LOOMFIX_RESULTS_DBPAGEBEIWANGLU_H

#include <QString>
#include <QWidget>

// Category page 8: the notes.
class DBPageBeiwanglu : public QWidget {
public:
    explicit DBPageBeiwanglu(QWidget *parent = nullptr) : QWidget(parent) {}
    void updateUI() {}
    void clearData() {}
    // Fits the list to the width.
    void resize(int) {}
};

#endif
