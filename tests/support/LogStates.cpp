#include "LogStates.h"

#include "SqliteFixture.h"
#include "TempDir.h"

#include <cstdint>
#include <limits>
#include <map>
#include <set>

namespace testsupport {

namespace {

const size_t LOG_HEADER_BYTES = 32;
const size_t FRAME_HEADER_BYTES = 24;
const size_t FILE_HEADER_BYTES = 100;
const unsigned char TABLE_INTERIOR = 0x05;
const unsigned char TABLE_LEAF = 0x0D;
const unsigned DEEPEST = 20;
const long long LOWEST = std::numeric_limits<long long>::min();
const long long HIGHEST = std::numeric_limits<long long>::max();

uint32_t be32(const std::string &bytes, size_t at)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4 && at + i < bytes.size(); ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

unsigned be16(const std::string &bytes, size_t at)
{
    return at + 1 < bytes.size() ? (static_cast<unsigned char>(bytes[at]) << 8) | static_cast<unsigned char>(bytes[at + 1])
                                 : 0;
}

// A varint at `at`; false where the page ends first.
bool varint(const std::string &bytes, size_t &at, long long &value)
{
    uint64_t v = 0;
    for (int i = 0; i < 9; ++i) {
        if (at >= bytes.size())
            return false;
        const unsigned char byte = static_cast<unsigned char>(bytes[at++]);
        if (i == 8) {
            value = static_cast<long long>((v << 8) | byte);
            return true;
        }
        v = (v << 7) | (byte & 0x7F);
        if (byte < 0x80)
            break;
    }
    value = static_cast<long long>(v);
    return true;
}

// A table page's cells: their starts, and their keys (a leaf's rowids).
struct Cells {
    unsigned char flag = 0;
    std::vector<size_t> starts;
    std::vector<long long> keys;
    unsigned right = 0;
};

Cells cellsOf(const std::string &page, unsigned number)
{
    Cells cells;
    const size_t header = number == 1 ? FILE_HEADER_BYTES : 0;
    if (page.size() < header + 12)
        return cells;
    cells.flag = static_cast<unsigned char>(page[header]);
    if (cells.flag != TABLE_LEAF && cells.flag != TABLE_INTERIOR)
        return cells;
    const bool leaf = cells.flag == TABLE_LEAF;
    const size_t pointers = header + (leaf ? 8 : 12);
    if (!leaf)
        cells.right = be32(page, header + 8);
    const unsigned count = be16(page, header + 3);
    for (unsigned i = 0; i < count; ++i) {
        const size_t start = be16(page, pointers + 2 * i);
        size_t at = start + (leaf ? 0 : 4);
        long long payload = 0;
        long long key = 0;
        if (start < pointers || (leaf && !varint(page, at, payload)) || !varint(page, at, key))
            continue;
        cells.starts.push_back(start);
        cells.keys.push_back(key);
    }
    return cells;
}

// The schema's tables of a state: by root page, the name.
std::map<unsigned, std::string> tablesOf(const std::map<unsigned, const std::string *> &view)
{
    std::map<unsigned, std::string> tables;
    std::vector<unsigned> pending{1};
    std::set<unsigned> entered;
    while (!pending.empty()) {
        const unsigned number = pending.back();
        pending.pop_back();
        const auto page = view.find(number);
        if (page == view.end() || !entered.insert(number).second)
            continue;
        const Cells cells = cellsOf(*page->second, number);
        if (cells.flag == TABLE_INTERIOR) {
            for (size_t start : cells.starts)
                pending.push_back(be32(*page->second, start));
            pending.push_back(cells.right);
            continue;
        }
        for (size_t start : cells.starts) {
            // type, name, tbl_name, rootpage, sql
            const std::string &bytes = *page->second;
            size_t at = start;
            long long value = 0;
            long long headerSize = 0;
            if (!varint(bytes, at, value) || !varint(bytes, at, value))
                continue;
            const size_t headerAt = at;
            if (!varint(bytes, at, headerSize))
                continue;
            std::vector<long long> types;
            while (at < headerAt + static_cast<size_t>(headerSize) && varint(bytes, at, value))
                types.push_back(value);
            if (types.size() < 4)
                continue;
            size_t body = headerAt + static_cast<size_t>(headerSize);
            std::vector<std::string> texts;
            long long root = 0;
            for (size_t t = 0; t < 4; ++t) {
                const long long type = types[t];
                if (type >= 13 && type % 2 == 1) {
                    const size_t length = static_cast<size_t>((type - 13) / 2);
                    texts.push_back(body + length <= bytes.size() ? bytes.substr(body, length) : std::string());
                    body += length;
                } else if (type >= 1 && type <= 4) {
                    for (long long i = 0; i < type; ++i)
                        root = (root << 8) | static_cast<unsigned char>(body < bytes.size() ? bytes[body + i] : 0);
                    body += static_cast<size_t>(type);
                }
            }
            if (texts.size() >= 2 && texts[0] == "table" && root > 0)
                tables[static_cast<unsigned>(root)] = texts[1];
        }
    }
    return tables;
}

// Walks a table's tree in a state, each child only where its keys lie in
// its range, giving each page it reaches the table.
void walk(const std::map<unsigned, const std::string *> &view, unsigned number, const std::string &table, long long low,
          long long high, unsigned depth, std::map<unsigned, std::string> &owners)
{
    const auto page = view.find(number);
    if (page == view.end() || depth > DEEPEST || owners.count(number) != 0)
        return;
    const Cells cells = cellsOf(*page->second, number);
    for (long long key : cells.keys) {
        if (key <= low || key > high)
            return;
    }
    owners[number] = table;
    if (cells.flag != TABLE_INTERIOR)
        return;
    long long from = low;
    for (size_t i = 0; i < cells.starts.size(); ++i) {
        walk(view, be32(*page->second, cells.starts[i]), table, from, cells.keys[i], depth + 1, owners);
        from = cells.keys[i];
    }
    walk(view, cells.right, table, from, high, depth + 1, owners);
}

struct Frame {
    unsigned page;
    bool commits;
    std::pair<uint32_t, uint32_t> salts;
    std::string bytes;
};

} // namespace

std::vector<PageVersion> versionsByState(const std::string &path, const std::string &walPath)
{
    const std::string file = readFile(path);
    const std::string log = walPath.empty() ? std::string() : readFile(walPath);
    const size_t pageSize = pageSizeOf(file);
    std::vector<Frame> frames;
    std::map<std::pair<uint32_t, uint32_t>, size_t> generations;
    std::vector<std::vector<size_t>> byGeneration;
    for (size_t at = LOG_HEADER_BYTES; pageSize > 0 && at + FRAME_HEADER_BYTES + pageSize <= log.size();
         at += FRAME_HEADER_BYTES + pageSize) {
        const std::pair<uint32_t, uint32_t> salts{be32(log, at + 8), be32(log, at + 12)};
        const size_t generation = generations.emplace(salts, generations.size()).first->second;
        if (generation == byGeneration.size())
            byGeneration.emplace_back();
        byGeneration[generation].push_back(frames.size());
        frames.push_back({be32(log, at), be32(log, at + 4) != 0, salts, log.substr(at + FRAME_HEADER_BYTES, pageSize)});
    }
    std::vector<PageVersion> versions;
    size_t state = 0;
    auto addGeneration = [&](const std::vector<size_t> &ofGeneration) {
        for (size_t k = 0; k < ofGeneration.size(); ++k) {
            const Frame &frame = frames[ofGeneration[k]];
            versions.push_back({state, frame.page, frame.bytes, ""});
            if (frame.commits || k + 1 == ofGeneration.size())
                ++state;
        }
    };
    for (size_t g = byGeneration.size(); g-- > 1;)
        addGeneration(byGeneration[g]);
    for (size_t at = 0; pageSize > 0 && at + pageSize <= file.size(); at += pageSize)
        versions.push_back({state, static_cast<unsigned>(at / pageSize + 1), file.substr(at, pageSize), ""});
    ++state;
    if (!byGeneration.empty())
        addGeneration(byGeneration.front());
    for (size_t s = 0; s < state; ++s) {
        std::map<unsigned, const std::string *> view;
        for (const PageVersion &version : versions) {
            if (version.state <= s || view.count(version.page) == 0)
                view[version.page] = &version.bytes;
        }
        std::map<unsigned, std::string> owners;
        for (const auto &table : tablesOf(view))
            walk(view, table.first, table.second, LOWEST, HIGHEST, 0, owners);
        for (PageVersion &version : versions) {
            const auto owner = owners.find(version.page);
            if (version.state == s && owner != owners.end() && view[version.page] == &version.bytes)
                version.table = owner->second;
        }
    }
    return versions;
}

} // namespace testsupport
