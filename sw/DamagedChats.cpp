#include "DamagedChats.h"

#include "ChatCarver.h"
#include "IdentitySet.h"

#include <algorithm>
#include <cassert>
#include <unordered_set>

namespace sw {

namespace {

// How often a sorted list holds key.
size_t countOf(const std::vector<uint64_t> &sorted, uint64_t key)
{
    const auto range = std::equal_range(sorted.begin(), sorted.end(), key);
    return static_cast<size_t>(range.second - range.first);
}

} // namespace

void DamagedChats::add(int chat, const RowsRead &read, long long firstRow)
{
    assert(reads_.empty() || chat > reads_.back().chat);
    assert(read.keys().size() == read.times().size());
    reads_.push_back({chat, firstRow, read.keys(), read.times()});
}

std::vector<int> DamagedChats::chats() const
{
    std::vector<int> chats;
    for (const Read &read : reads_)
        chats.push_back(read.chat);
    return chats;
}

bool DamagedChats::isDamaged(int chat) const
{
    const auto at = std::lower_bound(reads_.begin(), reads_.end(), chat,
                                     [](const Read &read, int value) { return read.chat < value; });
    return at != reads_.end() && at->chat == chat;
}

DamagedChats::Repair DamagedChats::repair(const std::string &path, const std::vector<ChatTable> &tables,
                                          const std::vector<int> &owners, const std::vector<uint64_t> &readKeys,
                                          unsigned threads,
                                          quelt::sqlite::SeekProgressIndicator *indicator) const
{
    assert(!reads_.empty());
    // Only the damaged tables are carved: the pages of the others hold no
    // record of the carve and are passed over.
    std::vector<std::string> names;
    std::vector<uint64_t> givenKeys;
    for (const Read &read : reads_) {
        names.push_back(tables[static_cast<size_t>(read.chat)].name);
        for (uint64_t key : read.keys)
            givenKeys.push_back(rowKeyInChat(read.chat, key));
    }
    std::vector<CarvedMessage> carved;
    carveChatMessages(path, tables[static_cast<size_t>(reads_.front().chat)].createSql, names, threads, indicator,
                      CarvedRows::LIVE, carved);

    Repair repair;
    const IdentitySet given(givenKeys);
    std::vector<uint64_t> ownKeys;
    std::vector<uint64_t> anyKeys;
    std::unordered_set<uint64_t> taken;
    for (CarvedMessage &found : carved) {
        const int chat = chatOfPage(owners, found.pageNumber);
        if (!isDamaged(chat))
            continue;
        const uint64_t key = rowKeyOf(found.message, identityOf(found.message));
        const uint64_t own = rowKeyInChat(chat, key);
        ownKeys.push_back(own);
        anyKeys.push_back(key);
        if (!given.contains(own) && taken.insert(own).second)
            repair.unread.push_back({chat, std::move(found.message)});
    }

    const IdentitySet onOwnPages(ownKeys);
    const IdentitySet onDamagedPages(anyKeys);
    for (const Read &read : reads_) {
        std::vector<uint64_t> ownRead = read.keys;
        std::sort(ownRead.begin(), ownRead.end());
        KeptRows kept{read.chat, 0, 0};
        for (size_t i = 0; i < read.keys.size(); ++i) {
            const uint64_t key = read.keys[i];
            // Off its own pages, and held elsewhere.
            if (!onOwnPages.contains(rowKeyInChat(read.chat, key))
                && (onDamagedPages.contains(key) || countOf(readKeys, key) > countOf(ownRead, key))) {
                repair.strays.push_back(read.firstRow + static_cast<long long>(i));
            } else {
                ++kept.rows;
                kept.lastTime = std::max(kept.lastTime, read.times[i]);
            }
        }
        repair.kept.push_back(kept);
    }
    return repair;
}

} // namespace sw
