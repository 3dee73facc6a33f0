#include "carve/UsableSize.h"

#include "carve/BtreePage.h"
#include "carve/Database.h"
#include "carve/SqliteFacility.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace quelt {
namespace sqlite {

using namespace btree;

namespace {

// SQLite reads no file whose pages keep fewer usable bytes, and the header
// field reserves at most a byte's worth.
const unsigned LEAST_USABLE = 480;
const unsigned MOST_RESERVED = 255;
// The pages read for the vote: a few from the file's start, fewer of large
// pages; the vote ends once this many pages have voted.
const unsigned SAMPLE_BYTES = 1u << 20;
const unsigned SAMPLE_PAGES = 64;
const unsigned LEAST_SAMPLE = 8;
const unsigned VOTES = 24;

// The least usable size the header may give a page of this size.
unsigned leastUsable(unsigned pageSize)
{
    return std::max(LEAST_USABLE, pageSize > MOST_RESERVED ? pageSize - MOST_RESERVED : 0);
}

// Where the cell at `at` ends, 0 where it does not read or may spill to an
// overflow page at some usable size the header may give (its end then
// depends on that size).
unsigned cellEnd(const unsigned char *page, unsigned pageSize, uint8_t flag, unsigned at)
{
    const bool interior = flag == TABLE_INTERIOR || flag == INDEX_INTERIOR;
    unsigned position = at + (interior ? PAGE_NUMBER_BYTES : 0);
    long long value = 0;
    unsigned bytes = 0;
    if (position >= pageSize || !SqliteFacility::decodeVarint(page + position, pageSize - position, value, bytes))
        return 0;
    position += bytes;
    if (flag == TABLE_INTERIOR)
        return position;
    const long long payload = value;
    if (flag == TABLE_LEAF) {
        if (position >= pageSize || !SqliteFacility::decodeVarint(page + position, pageSize - position, value, bytes))
            return 0;
        position += bytes;
    }
    const long long local =
        embeddedPayload(leastUsable(pageSize), flag == TABLE_LEAF ? LEAF_PAYLOAD_FRACTION : MAX_EMBEDDED_FRACTION);
    if (payload < 0 || payload > local || position + static_cast<unsigned long long>(payload) > pageSize)
        return 0;
    return position + static_cast<unsigned>(payload);
}

// The furthest end of a cell or a freeblock of a b-tree page, 0 for a page
// of none.
unsigned furthestEnd(const char *page, unsigned pageNumber, unsigned pageSize)
{
    const unsigned at = headerOffset(pageNumber);
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(page);
    const uint8_t flag = bytes[at];
    if (!isBtreeFlag(flag) || at + INTERIOR_HEADER > pageSize)
        return 0;
    const unsigned pointers = at + (isLeafFlag(flag) ? LEAF_HEADER : INTERIOR_HEADER);
    const unsigned cells = std::min(readBe16At(page, at + CELL_COUNT), (pageSize - pointers) / CELL_POINTER_BYTES);
    const unsigned pointersEnd = pointers + CELL_POINTER_BYTES * cells;
    unsigned furthest = 0;
    for (unsigned i = 0; i < cells; ++i) {
        const unsigned start = readBe16At(page, pointers + CELL_POINTER_BYTES * i) & (pageSize - 1);
        if (start >= pointersEnd)
            furthest = std::max(furthest, cellEnd(bytes, pageSize, flag, start));
    }
    // Each freeblock lies past the one before it: the chain ends within the page.
    for (unsigned block = readBe16At(page, at + FIRST_FREEBLOCK);
         block >= pointersEnd && block + FREEBLOCK_HEADER <= pageSize;) {
        const unsigned end = block + readBe16At(page, block + FREEBLOCK_SIZE);
        if (end > pageSize)
            break;
        furthest = std::max(furthest, end);
        const unsigned next = readBe16At(page, block);
        if (next <= block)
            break;
        block = next;
    }
    return furthest;
}

} // namespace

unsigned UsableSize::shownBy(const char *pages, unsigned count, unsigned pageSize, unsigned reserved)
{
    const unsigned header = reserved < pageSize ? pageSize - reserved : 0;
    std::map<unsigned, unsigned> votes;
    unsigned voters = 0;
    for (unsigned n = 1; n <= count && voters < VOTES; ++n) {
        const unsigned end = furthestEnd(pages + static_cast<size_t>(n - 1) * pageSize, n, pageSize);
        if (end != 0) {
            ++votes[end];
            ++voters;
        }
    }
    const auto most = std::max_element(votes.begin(), votes.end(),
                                       [](const auto &a, const auto &b) { return a.second < b.second; });
    if (most == votes.end() || most->second * 2 <= voters || most->first < leastUsable(pageSize))
        return header;
    return most->first;
}

unsigned UsableSize::of(Database &database)
{
    const unsigned pageSize = database.getPageSize();
    const unsigned reserved = database.getReservedSpacePerPage();
    if (pageSize == 0)
        return 0;
    // The image's first pages, as SQLite reads them (a log's frames among
    // them); where it has too few to tell (a file of one page whose tables
    // live in a log SQLite ignores), the superseded versions of its other
    // pages after them.
    const unsigned sample = std::min(SAMPLE_PAGES, std::max(LEAST_SAMPLE, SAMPLE_BYTES / pageSize));
    const unsigned count = std::min(database.getPages(), sample);
    std::vector<char> pages(static_cast<size_t>(count) * pageSize);
    common::Incident incident;
    unsigned read = 0;
    for (; read < count && incident.succeeded(); ++read)
        database.readPage(read + 1, pages.data() + static_cast<size_t>(read) * pageSize, incident);
    if (!incident.succeeded())
        read = 0;
    pages.resize(static_cast<size_t>(read) * pageSize);
    if (read < LEAST_SAMPLE && database.getSupersededPages() > 0) {
        const std::shared_ptr<char> data = database.getData(incident);
        for (unsigned slot = 0; data && slot < database.getSupersededPages() && read < sample; ++slot) {
            if (database.getSupersededPageNumber(slot) == SCHEMA_ROOT)
                continue;
            const char *version = data.get() + static_cast<size_t>(database.getPages() + slot) * pageSize;
            pages.insert(pages.end(), version, version + pageSize);
            ++read;
        }
    }
    return shownBy(pages.data(), read, pageSize, reserved);
}

} // namespace sqlite
} // namespace quelt
