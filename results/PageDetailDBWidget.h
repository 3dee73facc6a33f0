#ifndef LOOMFIX_RESULTS_PAGEDETAILDBWIDGET_H
#define LOOMFIX_RESULTS_PAGEDETAILDBWIDGET_H

#include <QString>
#include <QWidget>

class QLabel;
class QStackedLayout;
class QTableWidget;
class ListItemEx;
class bottomToolWidget;

// The result page, bottom page 3 of the main window: the category list (the
// device name, three group labels and 14 category rows), the 18 stacked
// category pages and the bottom tool bar. It keeps no results: the shell fills
// the result store and drives the rows; the pages read the store.
class PageDetailDBWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int ROW_COUNT = 18;
    static constexpr int PAGE_COUNT = 18;
    static constexpr int PAGE_SCANNING = 17;
    static constexpr int ROW_DEVICE = 0;
    static constexpr int ROW_WEIXIN = 4;
    static constexpr int ROW_WEIXIN_ATTACH = 17;

    explicit PageDetailDBWidget(QWidget *parent = nullptr);

    // Category page index (0 to 17); null for any other index.
    QWidget *getWidget(int index) const;
    int getCurrentSelIndex() const;
    QWidget *getCurrentSelWidget() const;
    // Shows that category page; an index outside 0 to 17 is ignored.
    void switchPage(int index);
    // Selects a category row, focuses it and enables both export buttons.
    void switchIndexItem(int row);
    void enableLeftLabel(int row, bool enable);
    void disableLeftLabel();
    void startGif(int row);
    void stopGif(int row);
    void startAllLeftGif();
    void stopAllLeftGif();
    // Writes the count of the row's results into its name: "联系人(12)".
    void updateItemText(int row);
    void resetAllItemText();
    // Row 0 shows the device name; an empty name changes nothing.
    void changeLabelName(const QString &name);
    void clearAllListData();
    void resizeWidth(int width);
    bottomToolWidget *getBottomTool() const { return bottomTool; }
    QTableWidget *categoryList() const { return list; }
    // The category row widget of a row; null for the device and group rows.
    ListItemEx *categoryRow(int row) const;

    // The key of the backup being shown: the udid while a device backup
    // runs, the backup folder once a scan runs.
    QString currentBackupKey;

public slots:
    void itemClicked(int row, int column);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void Init();
    void InitListItem();
    void itemChanged(int, int, int, int) {}
    void setExportEnabled(bool enabled);

    QTableWidget *list = nullptr;
    QStackedLayout *pages = nullptr;
    QLabel *deviceLabel = nullptr;
    bottomToolWidget *bottomTool = nullptr;
};

#endif
