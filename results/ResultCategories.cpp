#include "ResultCategories.h"

#include <cassert>

#include "DBHolder.h"
#include "despatch.h"

using namespace commom::details;

namespace {

template <typename Container, Container DBHolder::*member>
size_t countOf(const DBHolder &store)
{
    return (store.*member).size();
}

#define STORE_COUNT(member) &countOf<decltype(DBHolder::member), &DBHolder::member>

// clang-format off
const CategoryInfo CATEGORIES[RESULT_CATEGORY_COUNT] = {
    {ResultCategory::CONTACTS, OP_CONTACT, 2, CategoryPage::CONTACTS, "联系人",
     ":/new/image/res/Contact.png", STORE_COUNT(contactDetails), false, false},
    {ResultCategory::MESSAGE, OP_SMS, 3, CategoryPage::MESSAGE, "短信",
     ":/new/image/res/Messages.png", STORE_COUNT(messageItems), false, false},
    {ResultCategory::WEIXIN, OP_WCHAT, 4, CategoryPage::WEIXIN_ACCOUNTS, "微信",
     ":/new/image/res/weixin.png", STORE_COUNT(weixinAccounts), true, true},
    {ResultCategory::QQ, OP_MQQ, 5, CategoryPage::QQ_ACCOUNTS, "QQ",
     ":/new/image/res/qqcontact.png", STORE_COUNT(qqAccounts), true, false},
    {ResultCategory::LOCAL_IMAGES, OP_ITHMB, 7, CategoryPage::LOCAL_IMAGES, "本机图片",
     ":/new/image/res/Photos.png", STORE_COUNT(localImages), false, false},
    {ResultCategory::WEIXIN_IMAGES, OP_WCHAT_PHOTO, 8, CategoryPage::WEIXIN_IMAGES, "微信图片",
     ":/new/image/res/wxpic.png", STORE_COUNT(weixinImages), false, false},
    {ResultCategory::QQ_IMAGES, OP_MQQ_PHOTO, 9, CategoryPage::QQ_IMAGES, "QQ图片",
     ":/new/image/res/qqpic.png", STORE_COUNT(qqImages), false, false},
    {ResultCategory::OTHER_IMAGES, OP_OTHER_PHOTO, 10, CategoryPage::OTHER_IMAGES, "其他图片",
     ":/new/image/res/apppic.png", STORE_COUNT(otherImages), false, false},
    {ResultCategory::NOTES, OP_NOTE, 12, CategoryPage::NOTES, "备忘录",
     ":/new/image/res/ico-notes.png", STORE_COUNT(notesItems), false, false},
    {ResultCategory::CALENDAR, OP_CALENDAR, 13, CategoryPage::CALENDAR, "日历",
     ":/new/image/res/ico-rili.png", STORE_COUNT(calendarItems), false, false},
    {ResultCategory::REMINDERS, OP_REMINDER, 14, CategoryPage::REMINDERS, "提醒事项",
     ":/new/image/res/ico-tixing.png", STORE_COUNT(remindersItems), false, false},
    {ResultCategory::SAFARI, OP_SAFARI, 15, CategoryPage::SAFARI, "Safari",
     ":/new/image/res/ico-safari.png", STORE_COUNT(safariItems), false, false},
    {ResultCategory::NOTES_ATTACH, OP_NOTE_ATTACH, 16, CategoryPage::NOTES_ATTACH, "备忘录附件",
     ":/new/image/res/ico-notesfj.png", STORE_COUNT(notesAttachItems), false, false},
    {ResultCategory::WEIXIN_ATTACH, OP_WCHAT_ATTACH, 17, CategoryPage::WEIXIN_ATTACH_ACCOUNTS, "微信附件",
     ":/new/image/res/ico-weixinfj.png", STORE_COUNT(weixinAccounts), true, true},
};
// clang-format on

#undef STORE_COUNT

} // namespace

const CategoryInfo &categoryInfo(ResultCategory category)
{
    const CategoryInfo &info = CATEGORIES[int(category)];
    assert(info.category == category);
    return info;
}

const CategoryInfo *categoryAtRow(int row)
{
    for (const CategoryInfo &info : CATEGORIES)
        if (info.row == row)
            return &info;
    return nullptr;
}

const CategoryInfo *categoryOfOperation(int operation)
{
    for (const CategoryInfo &info : CATEGORIES)
        if (info.operation == operation)
            return &info;
    return nullptr;
}
