#include "DamagedChats.h"

#include "ChatCarver.h"
#include "IdentitySet.h"

#include <algorithm>
#include <cassert>
#include <unordered_set>

namespace sw {

void DamagedChats::add(int chat, const std::vector<uint64_t> &keys)
{
    assert(chats_.empty() || chat > chats_.back());
    chats_.push_back(chat);
    keys_.insert(keys_.end(), keys.begin(), keys.end());
}

bool DamagedChats::isDamaged(int chat) const
{
    return std::binary_search(chats_.begin(), chats_.end(), chat);
}

std::vector<UnreadRow> DamagedChats::carveUnread(const std::string &path, const std::vector<ChatTable> &tables,
                                                 const std::vector<int> &owners, unsigned threads,
                                                 quelt::sqlite::SeekProgressIndicator *indicator) const
{
    assert(!chats_.empty());
    // Only the damaged tables are carved: the pages of the others hold no
    // record of the carve and are passed over.
    std::vector<std::string> names;
    for (int chat : chats_)
        names.push_back(tables[static_cast<size_t>(chat)].name);
    std::vector<CarvedMessage> carved;
    carveChatMessages(path, tables[static_cast<size_t>(chats_.front())].createSql, names, threads, indicator,
                      CarvedRows::LIVE, carved);

    const IdentitySet given(keys_);
    std::unordered_set<uint64_t> taken;
    std::vector<UnreadRow> unread;
    for (CarvedMessage &found : carved) {
        const int chat = chatOfPage(owners, found.pageNumber);
        if (!isDamaged(chat))
            continue;
        const uint64_t key = rowKeyOf(chat, found.message, identityOf(found.message));
        if (!given.contains(key) && taken.insert(key).second)
            unread.push_back({chat, std::move(found.message)});
    }
    return unread;
}

} // namespace sw
