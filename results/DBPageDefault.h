#ifndef LOOMFIX_RESULTS_DBPAGEDEFAULT_H
#define LOOMFIX_RESULTS_DBPAGEDEFAULT_H

#include <QWidget>

class QLabel;

// Category page 17: shown while a scan runs and nothing is chosen yet.
class DBPageDefault : public QWidget {
    Q_OBJECT
public:
    explicit DBPageDefault(QWidget *parent = nullptr);

    // A scan runs: the page asks the user to wait.
    void showScanning();
    // The scan ended without reading its backup: the page says why until
    // the next scan starts.
    void showFailure(const QString &reason);
    // The scan has ended and the page is still shown: it says that the scan
    // found nothing, or where its results are. A failure stays shown.
    void showEnded(bool found);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void Init();

    QLabel *text = nullptr;
    bool failed = false;
};

#endif
