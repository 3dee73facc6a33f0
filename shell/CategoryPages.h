#ifndef LOOMFIX_SHELL_CATEGORYPAGES_H
#define LOOMFIX_SHELL_CATEGORYPAGES_H

// The result page's category pages by number, as PageDetailDBWidget stacks them.
namespace CategoryPage {
enum : int {
    CONTACTS = 0,
    MESSAGE = 1,
    WEIXIN_ACCOUNTS = 2,
    QQ_ACCOUNTS = 3,
    LOCAL_IMAGES = 4,
    WEIXIN_IMAGES = 5,
    QQ_IMAGES = 6,
    OTHER_IMAGES = 7,
    NOTES = 8,
    CALENDAR = 9,
    REMINDERS = 10,
    SAFARI = 11,
    NOTES_ATTACH = 12,
    WEIXIN_ATTACH_ACCOUNTS = 13,
    QQ_CHATS = 14,
    WEIXIN_CHATS = 15,
    WEIXIN_ATTACH = 16,
    SCANNING = 17,
};
} // namespace CategoryPage

#endif
