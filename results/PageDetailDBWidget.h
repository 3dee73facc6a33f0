#ifndef LOOMFIX_RESULTS_PAGEDETAILDBWIDGET_H
#define LOOMFIX_RESULTS_PAGEDETAILDBWIDGET_H

#include <QString>
#include <QWidget>

#include "ResultCategories.h"

class QLabel;
class QStackedLayout;
class QTableWidget;
class DBPageBWLFujian;
class DBPageBeiwanglu;
class DBPageConnect;
class DBPageDefault;
class DBPageDetailQQ;
class DBPageDetailWeixin;
class DBPageDetailWeixinFujian;
class DBPageLocalimg;
class DBPageMessage;
class DBPageOtherimg;
class DBPageQQ;
class DBPageQQImg;
class DBPageRili;
class DBPageSafari;
class DBPageTixing;
class DBPageWeixin;
class DBPageWeixinFujian;
class DBPageWeixinimg;
class ListItemEx;
class ResultSource;
class bottomToolWidget;

// The result page, bottom page 3 of the main window: the category list (the
// device name, three group labels and 14 category rows), the 18 stacked
// category pages and the bottom tool bar. It keeps no results: the
// application fills the result store; the rows follow the source's scan and
// category signals, and the pages read the store through the source and load
// when it says their category is ready. The account actions move between an
// account chooser and the account's contents here.
class PageDetailDBWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int ROW_COUNT = 18;
    static constexpr int PAGE_COUNT = CategoryPage::COUNT;
    static constexpr int PAGE_SCANNING = CategoryPage::SCANNING;
    static constexpr int ROW_DEVICE = 0;

    explicit PageDetailDBWidget(ResultSource &source, QWidget *parent = nullptr);

    // The row of a category in the category list.
    static int rowOf(ResultCategory category) { return categoryInfo(category).row; }

    // Category page index (0 to 17); null for any other index.
    QWidget *getWidget(int index) const;
    // The pages by what they show.
    DBPageConnect *contactsPage() const { return contacts; }
    DBPageMessage *messagePage() const { return messages; }
    DBPageWeixin *weixinAccounts() const { return weixinChooser; }
    DBPageQQ *qqAccounts() const { return qqChooser; }
    DBPageLocalimg *localImages() const { return localPictures; }
    DBPageWeixinimg *weixinImages() const { return weixinPictures; }
    DBPageQQImg *qqImages() const { return qqPictures; }
    DBPageOtherimg *otherImages() const { return otherPictures; }
    DBPageBeiwanglu *notesPage() const { return notes; }
    DBPageRili *calendarPage() const { return calendar; }
    DBPageTixing *remindersPage() const { return reminders; }
    DBPageSafari *safariPage() const { return safari; }
    DBPageBWLFujian *notesAttachPage() const { return notesAttachments; }
    DBPageWeixinFujian *weixinAttachAccounts() const { return weixinAttachChooser; }
    DBPageDetailQQ *qqChats() const { return qqChatPage; }
    DBPageDetailWeixin *weixinChats() const { return weixinChatPage; }
    DBPageDetailWeixinFujian *weixinAttachments() const { return weixinAttachPage; }
    DBPageDefault *scanningPage() const { return scanning; }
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
    // Row 0 shows the device name, cut with an ellipsis when it does not fit
    // and whole in its tooltip; an empty name changes nothing.
    void changeLabelName(const QString &name);
    void clearAllListData();
    void resizeWidth(int width);
    // Fits the category pages to the content width beside the category list.
    void resizePages(int width);
    void setExportEnabled(bool enabled);
    // Back from an account's contents to its chooser page; nothing to export there.
    void showAccountChooser(int page);
    // Open the account chosen on a chooser page: its chats or its attachments.
    // An account the result store does not hold opens the page as it was.
    void viewWeixinRecord();
    void viewQQRecord();
    void viewWeixinFJRecord();
    bottomToolWidget *getBottomTool() const { return bottomTool; }
    QTableWidget *categoryList() const { return list; }
    // The category row widget of a row; null for the device and group rows.
    ListItemEx *categoryRow(int row) const;

    // The key of the backup being shown: the udid while a device backup
    // runs, the backup folder once a scan runs.
    QString currentBackupKey() const;

public slots:
    void itemClicked(int row, int column);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Row 0 text: the device name as far as the list is wide.
    void showDeviceName();
    void Init();
    void InitListItem();
    void itemChanged(int, int, int, int) {}
    void buildPages();
    void connectPages();
    // The scan of the backup shown is entered: the device's name, the
    // scanning page waiting, and no way back until the scan ends.
    void showEnteredBackup();
    void showScan(bool running);
    // Whether the store holds results of any category.
    bool anyResults() const;
    // A category's results are in: its row opens with its count, and the
    // first one shown replaces the scanning page.
    void showReady(ResultCategory category);

    ResultSource &source;
    DBPageConnect *contacts = nullptr;
    DBPageMessage *messages = nullptr;
    DBPageWeixin *weixinChooser = nullptr;
    DBPageQQ *qqChooser = nullptr;
    DBPageLocalimg *localPictures = nullptr;
    DBPageWeixinimg *weixinPictures = nullptr;
    DBPageQQImg *qqPictures = nullptr;
    DBPageOtherimg *otherPictures = nullptr;
    DBPageBeiwanglu *notes = nullptr;
    DBPageRili *calendar = nullptr;
    DBPageTixing *reminders = nullptr;
    DBPageSafari *safari = nullptr;
    DBPageBWLFujian *notesAttachments = nullptr;
    DBPageWeixinFujian *weixinAttachChooser = nullptr;
    DBPageDetailQQ *qqChatPage = nullptr;
    DBPageDetailWeixin *weixinChatPage = nullptr;
    DBPageDetailWeixinFujian *weixinAttachPage = nullptr;
    DBPageDefault *scanning = nullptr;
    QTableWidget *list = nullptr;
    QStackedLayout *pages = nullptr;
    QLabel *deviceLabel = nullptr;
    QString deviceName;
    bottomToolWidget *bottomTool = nullptr;
};

#endif
