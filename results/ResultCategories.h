#ifndef LOOMFIX_RESULTS_RESULTCATEGORIES_H
#define LOOMFIX_RESULTS_RESULTCATEGORIES_H

#include <QMetaType>
#include <cstddef>

class DBHolder;

// The result categories, in the order of their pages.
enum class ResultCategory : int {
    CONTACTS,
    MESSAGE,
    WEIXIN,
    QQ,
    LOCAL_IMAGES,
    WEIXIN_IMAGES,
    QQ_IMAGES,
    OTHER_IMAGES,
    NOTES,
    CALENDAR,
    REMINDERS,
    SAFARI,
    NOTES_ATTACH,
    WEIXIN_ATTACH,
};
constexpr int RESULT_CATEGORY_COUNT = 14;

// The result page's stacked pages: each category's own page, numbered as its
// category, then the pages reached from an account chooser and the scanning
// placeholder.
namespace CategoryPage {
enum : int {
    CONTACTS = int(ResultCategory::CONTACTS),
    MESSAGE = int(ResultCategory::MESSAGE),
    WEIXIN_ACCOUNTS = int(ResultCategory::WEIXIN),
    QQ_ACCOUNTS = int(ResultCategory::QQ),
    LOCAL_IMAGES = int(ResultCategory::LOCAL_IMAGES),
    WEIXIN_IMAGES = int(ResultCategory::WEIXIN_IMAGES),
    QQ_IMAGES = int(ResultCategory::QQ_IMAGES),
    OTHER_IMAGES = int(ResultCategory::OTHER_IMAGES),
    NOTES = int(ResultCategory::NOTES),
    CALENDAR = int(ResultCategory::CALENDAR),
    REMINDERS = int(ResultCategory::REMINDERS),
    SAFARI = int(ResultCategory::SAFARI),
    NOTES_ATTACH = int(ResultCategory::NOTES_ATTACH),
    WEIXIN_ATTACH_ACCOUNTS = int(ResultCategory::WEIXIN_ATTACH),
    QQ_CHATS,
    WEIXIN_CHATS,
    WEIXIN_ATTACH,
    SCANNING,
    COUNT
};
} // namespace CategoryPage

// One category: the report operation of its reader, its row in the category
// list, its page, its name and icon there, and the count of its results in
// the result store. A chooser category shows accounts: nothing to export. The
// results of a category listed before the scan (the WeChat accounts) are in
// the store when the scan is entered; its report only ends their analysis.
struct CategoryInfo {
    ResultCategory category;
    int operation;
    int row;
    int page;
    const char *name;
    const char *icon;
    size_t (*count)(const DBHolder &);
    bool chooser;
    bool listedBeforeScan;
};

const CategoryInfo &categoryInfo(ResultCategory category);
// The category of a row, or of a report operation; null when none has it.
const CategoryInfo *categoryAtRow(int row);
const CategoryInfo *categoryOfOperation(int operation);

Q_DECLARE_METATYPE(ResultCategory)

#endif
