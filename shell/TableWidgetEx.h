#ifndef LOOMFIX_SHELL_TABLEWIDGETEX_H
#define LOOMFIX_SHELL_TABLEWIDGETEX_H

#include <QWidget>

class QLabel;
class QTableWidget;

// The backup table of the backup list page: a title row and up to five
// backups (device name, last backup date, serial number), with a notice over
// the table until the first backup is written. Only written rows can become
// the current row.
class TableWidgetEx : public QWidget {
    Q_OBJECT
public:
    static const int MAX_BACKUPS = 5;

    explicit TableWidgetEx(QWidget *parent = nullptr);
    void init_list(int rows);
    // Empties the rows; the notice stays hidden once a backup was written.
    void reset();
    // False when five backups are written already or one with the same serial
    // number and date is.
    bool insertScanDevice(const QString &name, const QString &time, const QString &serial);
    // Reads the current row, or row 1 when none is; true when it names a
    // serial number.
    bool getDefaultDeviceSerial(QString &name, QString &time, QString &serial) const;

public slots:
    void cellClicked(int, int) {}
    void cellPressedHandle(int, int) {}
    void selectChange(int, int, int, int) {}

private:
    QTableWidget *table = nullptr;
    QLabel *notice = nullptr;
    int count = 0;
};

#endif
