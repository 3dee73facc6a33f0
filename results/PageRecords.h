#ifndef LOOMFIX_RESULTS_PAGERECORDS_H
#define LOOMFIX_RESULTS_PAGERECORDS_H

#include <QString>
#include <utility>
#include <variant>
#include <vector>

#include "RecordItems.h"

// What a category page hands an export: a copy of the rows of its list or
// grid in their order (on a chat page, of the list shown) with their ticks,
// and on a chat page the key of the account shown and, for QQ, whether the
// list shown is the groups. A page with nothing to export (an account
// chooser, the scanning page, a chat page without a chosen list) hands no
// rows at all.
struct PageRecords {
    using Items = std::variant<std::monostate, std::vector<ConnectDataItem>, std::vector<TextmsgDataItem>,
                               std::vector<WchatAttachDataItem>, std::vector<NotesDataItem>,
                               std::vector<CalendarDataItem>, std::vector<RemindersDataItem>,
                               std::vector<SafariDataItem>, std::vector<NotesAttachDataItem>,
                               std::vector<QQModelItem>, std::vector<WchatDataItem>>;

    Items items;
    QString account;
    bool groups = false;

    bool exportable() const { return !std::holds_alternative<std::monostate>(items); }
};

// The rows of the records, when they are of that type; none otherwise.
template <typename Item>
std::vector<Item> itemsOf(PageRecords records)
{
    auto *items = std::get_if<std::vector<Item>>(&records.items);
    return items ? std::move(*items) : std::vector<Item>();
}

#endif
