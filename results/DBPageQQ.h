#ifndef LOOMFIX_RESULTS_DBPAGEQQ_H
#define LOOMFIX_RESULTS_DBPAGEQQ_H

#include <QString>
#include <QWidget>
#include <string>

// Category page 3: the QQ accounts.
class DBPageQQ : public QWidget {
public:
    explicit DBPageQQ(QWidget *parent = nullptr) : QWidget(parent) {}
    void updateUI() {}
    void updateHeadImg(std::string) {}
    QString getDefaultUID() const { return QString(); }
    void clearData() {}
};

#endif
