#include "ExportCategories.h"

#include <QFileInfo>
#include <cassert>

#include "PhoneCommunication.h"

namespace {

using C = ResultCategory;
using P = PhoneCommunication;

// clang-format off
const CategoryExport EXPORTS[] = {
    {C::CONTACTS, CategoryPage::CONTACTS, &P::export_contacts, "联系人"},
    {C::MESSAGE, CategoryPage::MESSAGE, &P::export_message, "短信"},
    {C::WEIXIN, CategoryPage::WEIXIN_CHATS, &P::export_weixin, "微信"},
    {C::QQ, CategoryPage::QQ_CHATS, &P::export_qq, "QQ"},
    {C::LOCAL_IMAGES, CategoryPage::LOCAL_IMAGES, &P::export_localimg, "本机图片"},
    {C::WEIXIN_IMAGES, CategoryPage::WEIXIN_IMAGES, &P::export_weixinimg, "微信图片"},
    {C::QQ_IMAGES, CategoryPage::QQ_IMAGES, &P::export_qqimg, "QQ图片"},
    {C::OTHER_IMAGES, CategoryPage::OTHER_IMAGES, &P::export_otherimg, "其他图片"},
    {C::NOTES, CategoryPage::NOTES, &P::export_notes, "备忘录"},
    {C::CALENDAR, CategoryPage::CALENDAR, &P::export_calender, "日历"},
    {C::REMINDERS, CategoryPage::REMINDERS, &P::export_reminder, "提醒事项"},
    {C::SAFARI, CategoryPage::SAFARI, &P::export_safari, "safari"},
    {C::NOTES_ATTACH, CategoryPage::NOTES_ATTACH, &P::export_notes_attach, "备忘录附件"},
    {C::WEIXIN_ATTACH, CategoryPage::WEIXIN_ATTACH, &P::export_weixin_attach, "微信附件"},
};
// clang-format on

static_assert(sizeof EXPORTS / sizeof EXPORTS[0] == RESULT_CATEGORY_COUNT, "one export per category");

} // namespace

const CategoryExport &exportOf(ResultCategory category)
{
    const CategoryExport &entry = EXPORTS[int(category)];
    assert(entry.category == category);
    return entry;
}

const CategoryExport *exportOfPage(int page)
{
    for (const CategoryExport &entry : EXPORTS)
        if (entry.page == page)
            return &entry;
    return nullptr;
}

QString exportFolder(ResultCategory category, const QString &chosen)
{
    // Outputs are written only into folders named by their real paths; the
    // folder the user chose may well be reached through a link.
    const QString real = QFileInfo(chosen).canonicalFilePath();
    return (real.isEmpty() ? chosen : real) + "/" + QString::fromUtf8(exportOf(category).folder);
}
