#ifndef LOOMFIX_RESULTS_DBPAGEDEFAULT_H
#define LOOMFIX_RESULTS_DBPAGEDEFAULT_H

#include <QWidget>

// Category page 17: shown while a scan runs and nothing is chosen yet.
class DBPageDefault : public QWidget {
    Q_OBJECT
public:
    explicit DBPageDefault(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void Init();
};

#endif
