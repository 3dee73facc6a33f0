#ifndef LOOMFIX_SHELL_PAGETWOWIDGET_H
#define LOOMFIX_SHELL_PAGETWOWIDGET_H

#include "BottomPage.h"

class TableWidgetEx;

// Bottom page 1: the list of backups on this computer, from which the user
// scans one, or picks a backup folder.
class PageTwoWidget : public BottomPage {
    Q_OBJECT
public:
    explicit PageTwoWidget(QWidget *parent = nullptr);
    void Init();

    bool insertScanDevice(const QString &name, const QString &time, const QString &serial);
    void clearTable();
    bool getDefaultDeviceSerial(QString &name, QString &time, QString &serial) const;

signals:
    void refreshRequested();
    void backupFolderRequested();
    void startScanRequested();

private:
    TableWidgetEx *table = nullptr;
};

#endif
