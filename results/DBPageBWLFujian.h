#ifndef LOOMFIX_RESULTS_DBPAGEBWLFUJIAN_H
#define LOOMFIX_RESULTS_DBPAGEBWLFUJIAN_H

#include <QString>
#include <QWidget>

// Category page 12: the note attachments.
class DBPageBWLFujian : public QWidget {
public:
    explicit DBPageBWLFujian(QWidget *parent = nullptr) : QWidget(parent) {}
    void updateUI() {}
    void clearData() {}
    // Fits the picture grid to the width.
    void resize(int) {}
};

#endif
