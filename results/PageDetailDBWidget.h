#ifndef LOOMFIX_RESULTS_PAGEDETAILDBWIDGET_H
#define LOOMFIX_RESULTS_PAGEDETAILDBWIDGET_H

#include <QString>
#include <QWidget>

class QStackedLayout;
class bottomToolWidget;

// The result page, bottom page 3 of the main window: the category list, the
// 18 stacked category pages and the bottom tool bar.
class PageDetailDBWidget : public QWidget {
public:
    static const int PAGE_COUNT = 18;
    static const int PAGE_SCANNING = 17;

    explicit PageDetailDBWidget(QWidget *parent = nullptr);

    // Category page index (0 to 17); null for any other index.
    QWidget *getWidget(int index) const;
    int getCurrentSelIndex() const;
    // Shows that category page; an index above 17 is ignored.
    void switchPage(int index);
    void switchIndexItem(int) {}
    void enableLeftLabel(int, bool) {}
    void disableLeftLabel() {}
    void stopGif(int) {}
    void startAllLeftGif() {}
    void stopAllLeftGif() {}
    void updateItemText(int) {}
    void resetAllItemText() {}
    void changeLabelName(const QString &) {}
    void clearAllListData() {}
    void resizeWidth(int) {}
    bottomToolWidget *getBottomTool() const { return bottomTool; }

    // The key of the backup being shown: the udid while a device backup
    // runs, the backup folder once a scan runs.
    QString currentBackupKey;

private:
    QStackedLayout *pages;
    bottomToolWidget *bottomTool;
};

#endif
