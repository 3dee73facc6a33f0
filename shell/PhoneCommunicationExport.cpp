// The controller's exports: on the user-interface thread each copies what it
// needs out of the shown category page and the result page, then one detached
// thread writes the output and reports its end through export_finish.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "DBPageBWLFujian.h"
#include "DBPageBeiwanglu.h"
#include "DBPageConnect.h"
#include "DBPageDetailQQ.h"
#include "DBPageDetailWeixin.h"
#include "DBPageMessage.h"
#include "DBPageRili.h"
#include "DBPageSafari.h"
#include "DBPageTixing.h"
#include "ExportConversations.h"
#include "ExportFiles.h"
#include "ExportJob.h"
#include "ExportTables.h"
#include "DBPageDetailWeixinFujian.h"
#include "DBPageLocalimg.h"
#include "DBPageOtherimg.h"
#include "DBPageQQImg.h"
#include "DBPageWeixinimg.h"
#include "ExportCategories.h"
#include "GridPage.h"
#include "OptionItem.h"
#include "PageDetailDBWidget.h"
#include "PhoneCommunication.h"
#include "QQModel.h"
#include "WchatModel.h"
#include "backup.h"
#include "backup_manage.h"

using commom::details::backup;
using commom::details::backup_manage;
using commom::utils::singleton;

namespace {

// The grids of tiles: the four picture pages and the WeChat attachments.
using GridPageOfTiles = ModelGridPage<WchatAttachModel, WchatAttachItemDelegate>;

PageDetailDBWidget *resultPage()
{
    return PhoneCommunication::Instance()->exportSource();
}

// The grid of tiles of a category page; null for a page without one.
GridPageOfTiles *tilesOf(int page)
{
    const PageDetailDBWidget *results = resultPage();
    switch (page) {
    case CategoryPage::LOCAL_IMAGES: return results->localImages();
    case CategoryPage::WEIXIN_IMAGES: return results->weixinImages();
    case CategoryPage::QQ_IMAGES: return results->qqImages();
    case CategoryPage::OTHER_IMAGES: return results->otherImages();
    case CategoryPage::WEIXIN_ATTACH: return results->weixinAttachments();
    default: return nullptr;
    }
}

// A copy of a model's items, in its order; none without a model.
template <typename Item, typename Model>
std::vector<Item> itemsOf(const Model *model)
{
    std::vector<Item> items;
    if (model)
        model->getData(items);
    return items;
}

template <typename Item>
int tickedIn(const std::vector<Item> &items)
{
    return static_cast<int>(std::count_if(items.begin(), items.end(),
                                          [](const Item &item) { return tickOf(item) == Qt::Checked; }));
}

// Calls use with a copy of the items of the list or grid behind a category
// page; false for a page without one.
template <typename Use>
bool usePageItems(int page, Use use)
{
    switch (page) {
    case CategoryPage::CONTACTS:
        use(itemsOf<ConnectDataItem>(resultPage()->contactsPage()->model));
        return true;
    case CategoryPage::MESSAGE:
        use(itemsOf<TextmsgDataItem>(resultPage()->messagePage()->model));
        return true;
    case CategoryPage::LOCAL_IMAGES:
    case CategoryPage::WEIXIN_IMAGES:
    case CategoryPage::QQ_IMAGES:
    case CategoryPage::OTHER_IMAGES:
    case CategoryPage::WEIXIN_ATTACH:
        use(itemsOf<WchatAttachDataItem>(tilesOf(page)->model));
        return true;
    case CategoryPage::NOTES:
        use(itemsOf<NotesDataItem>(resultPage()->notesPage()->model));
        return true;
    case CategoryPage::CALENDAR:
        use(itemsOf<CalendarDataItem>(resultPage()->calendarPage()->model));
        return true;
    case CategoryPage::REMINDERS:
        use(itemsOf<RemindersDataItem>(resultPage()->remindersPage()->model));
        return true;
    case CategoryPage::SAFARI:
        use(itemsOf<SafariDataItem>(resultPage()->safariPage()->model));
        return true;
    case CategoryPage::NOTES_ATTACH:
        use(itemsOf<NotesAttachDataItem>(resultPage()->notesAttachPage()->model));
        return true;
    case CategoryPage::QQ_CHATS:
        use(itemsOf<QQModelItem>(resultPage()->qqChats()->getSelectModel()));
        return true;
    case CategoryPage::WEIXIN_CHATS:
        use(itemsOf<WchatDataItem>(resultPage()->weixinChats()->getSelectModel()));
        return true;
    default:
        return false;
    }
}

// A folder of HTML output: made when missing and given the page assets that
// the pages link. False when the folder is not there.
bool prepareHtmlFolder(const QString &folder)
{
    const bool ready = makeCategoryFolder(folder);
    copyPageAssets(PhoneCommunication::Instance()->applicationFolder() + "/../Resources", folder);
    return ready;
}

// The backup of a key as the export thread finds it in the catalogue.
std::shared_ptr<backup> backupOf(const std::string &key)
{
    return singleton<backup_manage>::instance_ptr()->get(key);
}

template <typename Item>
using TableWriter = bool (*)(const QString &, const std::vector<Item> &);

template <typename Item>
bool startTableExport(PhoneCommunication *controller, ResultCategory category, std::vector<Item> items, bool all,
                      const QString &chosen, const char *file, TableWriter<Item> write)
{
    const QString folder = exportFolder(category, chosen);
    prepareHtmlFolder(folder);
    startExportThread(controller, exportType(category),
                      [items = std::move(items), all, path = folder + file, write](ExportOutcome &outcome) {
                          outcome.add(write(path, exportedItems(items, all)));
                      });
    return true;
}

// Copies the exported tiles' files, each named after its caption and suffix.
bool startTileCopies(PhoneCommunication *controller, ResultCategory category, bool all, const QString &chosen,
                     const char *suffix)
{
    startExportThread(controller, exportType(category),
                      [items = itemsOf<WchatAttachDataItem>(tilesOf(exportOf(category).page)->model), all,
                       folder = exportFolder(category, chosen), suffix](ExportOutcome &outcome) {
                          if (!makeCategoryFolder(folder))
                              outcome.add(false);
                          std::vector<CopyItem> copies;
                          for (const WchatAttachDataItem &item : exportedItems(items, all))
                              copies.push_back({item.filePath, item.caption + suffix});
                          exportCopies(folder, copies, outcome);
                      });
    return true;
}

} // namespace

int PhoneCommunication::getSelectItemsNum(int page)
{
    int ticked = 0;
    usePageItems(page, [&ticked](const auto &items) { ticked = tickedIn(items); });
    return ticked;
}

bool PhoneCommunication::export_contacts(QString folder, bool all)
{
    return startTableExport(this, ResultCategory::CONTACTS,
                            itemsOf<ConnectDataItem>(resultPage()->contactsPage()->model), all, folder,
                            "/contacts.html", &writeContactsTable);
}

bool PhoneCommunication::export_notes(QString folder, bool all)
{
    return startTableExport(this, ResultCategory::NOTES,
                            itemsOf<NotesDataItem>(resultPage()->notesPage()->model), all, folder,
                            "/notes.html", &writeNotesTable);
}

bool PhoneCommunication::export_calender(QString folder, bool all)
{
    return startTableExport(this, ResultCategory::CALENDAR,
                            itemsOf<CalendarDataItem>(resultPage()->calendarPage()->model), all, folder,
                            "/calendar.html", &writeCalendarTable);
}

bool PhoneCommunication::export_reminder(QString folder, bool all)
{
    return startTableExport(this, ResultCategory::REMINDERS,
                            itemsOf<RemindersDataItem>(resultPage()->remindersPage()->model), all, folder,
                            "/reminders.html", &writeRemindersTable);
}

bool PhoneCommunication::export_safari(QString folder, bool all)
{
    return startTableExport(this, ResultCategory::SAFARI,
                            itemsOf<SafariDataItem>(resultPage()->safariPage()->model), all, folder,
                            "/safari.html", &writeSafariTable);
}

bool PhoneCommunication::export_message(QString folder, bool all)
{
    const QString category = exportFolder(ResultCategory::MESSAGE, folder);
    const bool ready = prepareHtmlFolder(category);
    startExportThread(this, exportType(ResultCategory::MESSAGE),
                      [items = itemsOf<TextmsgDataItem>(resultPage()->messagePage()->model),
                       all, category, ready,
                       key = backupKey().toStdString()](ExportOutcome &outcome) {
                          if (!ready)
                              outcome.add(false);
                          exportMessageConversations(category, items, all, backupOf(key), outcome);
                      });
    return true;
}

bool PhoneCommunication::export_qq(QString folder, bool all)
{
    auto *chats = resultPage()->qqChats();
    const QQModel *model = chats->getSelectModel();
    if (!model)
        return false;
    const QString category = exportFolder(ResultCategory::QQ, folder);
    const bool ready = prepareHtmlFolder(category);
    startExportThread(this, exportType(ResultCategory::QQ),
                      [items = itemsOf<QQModelItem>(model), all, category, ready,
                       key = backupKey().toStdString(),
                       account = chats->currentAccount.toStdString(),
                       groups = chats->groupTab->isSelect()](ExportOutcome &outcome) {
                          if (!ready)
                              outcome.add(false);
                          exportQqConversations(category, items, all, backupOf(key), account, groups, outcome);
                      });
    return true;
}

bool PhoneCommunication::export_weixin(QString folder, bool all)
{
    auto *chats = resultPage()->weixinChats();
    const WchatModel *model = chats->getSelectModel();
    if (!model)
        return false;
    const QString category = exportFolder(ResultCategory::WEIXIN, folder);
    const bool ready = prepareHtmlFolder(category);
    startExportThread(this, exportType(ResultCategory::WEIXIN),
                      [items = itemsOf<WchatDataItem>(model), all, category, ready,
                       key = backupKey().toStdString(),
                       account = chats->accountKey.toStdString()](ExportOutcome &outcome) {
                          if (!ready)
                              outcome.add(false);
                          exportWeixinConversations(category, items, all, backupOf(key), account, outcome);
                      });
    return true;
}

bool PhoneCommunication::export_localimg(QString folder, bool all)
{
    startExportThread(
        this, exportType(ResultCategory::LOCAL_IMAGES),
        [items = itemsOf<WchatAttachDataItem>(resultPage()->localImages()->model), all,
         category = exportFolder(ResultCategory::LOCAL_IMAGES, folder)](ExportOutcome &outcome) {
            if (!makeCategoryFolder(category))
                outcome.add(false);
            exportPhotos(category, exportedItems(items, all), outcome);
        });
    return true;
}

bool PhoneCommunication::export_weixinimg(QString folder, bool all)
{
    return startTileCopies(this, ResultCategory::WEIXIN_IMAGES, all, folder, ".png");
}

bool PhoneCommunication::export_qqimg(QString folder, bool all)
{
    return startTileCopies(this, ResultCategory::QQ_IMAGES, all, folder, ".png");
}

bool PhoneCommunication::export_otherimg(QString folder, bool all)
{
    return startTileCopies(this, ResultCategory::OTHER_IMAGES, all, folder, ".png");
}

bool PhoneCommunication::export_weixin_attach(QString folder, bool all)
{
    // An attachment's caption is its file name.
    return startTileCopies(this, ResultCategory::WEIXIN_ATTACH, all, folder, "");
}

bool PhoneCommunication::export_notes_attach(QString folder, bool all)
{
    startExportThread(
        this, exportType(ResultCategory::NOTES_ATTACH),
        [items = itemsOf<NotesAttachDataItem>(resultPage()->notesAttachPage()->model), all,
         category = exportFolder(ResultCategory::NOTES_ATTACH, folder)](ExportOutcome &outcome) {
            if (!makeCategoryFolder(category))
                outcome.add(false);
            std::vector<CopyItem> copies;
            for (const NotesAttachDataItem &item : exportedItems(items, all))
                copies.push_back({item.localPath, item.relativePath});
            exportCopies(category, copies, outcome);
        });
    return true;
}
