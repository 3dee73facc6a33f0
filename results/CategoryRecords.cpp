#include "CategoryRecords.h"

#include "DBPageBWLFujian.h"
#include "DBPageBeiwanglu.h"
#include "DBPageConnect.h"
#include "DBPageDetailQQ.h"
#include "DBPageDetailWeixin.h"
#include "DBPageDetailWeixinFujian.h"
#include "DBPageLocalimg.h"
#include "DBPageMessage.h"
#include "DBPageOtherimg.h"
#include "DBPageQQImg.h"
#include "DBPageRili.h"
#include "DBPageSafari.h"
#include "DBPageTixing.h"
#include "DBPageWeixinimg.h"
#include "PageDetailDBWidget.h"

namespace {

// Every row of a list or grid, in its order.
template <typename Item, typename Model>
PageRecords rowsOf(const Model &model)
{
    PageRecords records;
    model.getData(records.items.emplace<std::vector<Item>>());
    return records;
}

} // namespace

PageRecords recordsOf(const PageDetailDBWidget &results, int page)
{
    switch (page) {
    case CategoryPage::CONTACTS: return rowsOf<ConnectDataItem>(*results.contactsPage()->model);
    case CategoryPage::MESSAGE: return rowsOf<TextmsgDataItem>(*results.messagePage()->model);
    case CategoryPage::LOCAL_IMAGES: return rowsOf<WchatAttachDataItem>(*results.localImages()->model);
    case CategoryPage::WEIXIN_IMAGES: return rowsOf<WchatAttachDataItem>(*results.weixinImages()->model);
    case CategoryPage::QQ_IMAGES: return rowsOf<WchatAttachDataItem>(*results.qqImages()->model);
    case CategoryPage::OTHER_IMAGES: return rowsOf<WchatAttachDataItem>(*results.otherImages()->model);
    case CategoryPage::NOTES: return rowsOf<NotesDataItem>(*results.notesPage()->model);
    case CategoryPage::CALENDAR: return rowsOf<CalendarDataItem>(*results.calendarPage()->model);
    case CategoryPage::REMINDERS: return rowsOf<RemindersDataItem>(*results.remindersPage()->model);
    case CategoryPage::SAFARI: return rowsOf<SafariDataItem>(*results.safariPage()->model);
    case CategoryPage::NOTES_ATTACH: return rowsOf<NotesAttachDataItem>(*results.notesAttachPage()->model);
    case CategoryPage::WEIXIN_ATTACH: return rowsOf<WchatAttachDataItem>(*results.weixinAttachments()->model);
    case CategoryPage::QQ_CHATS: return results.qqChats()->records();
    case CategoryPage::WEIXIN_CHATS: return results.weixinChats()->records();
    default: return {};
    }
}
