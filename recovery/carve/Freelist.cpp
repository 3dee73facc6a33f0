#include "carve/Freelist.h"

#include "carve/BtreePage.h"
#include "carve/Database.h"
#include "carve/SqliteFacility.h"

namespace quelt {
namespace sqlite {

using namespace btree;

namespace {

// Where the file header holds the first freelist trunk's page number, and
// the number of pages the freelist holds.
const unsigned FIRST_TRUNK_OFFSET = 32;
const unsigned FREE_PAGES_OFFSET = 36;

} // namespace

void Freelist::read(unsigned pages, unsigned usableSize, const std::function<const char *(unsigned)> &pageOf,
                    Freelist &freelist)
{
    freelist.roles.assign(static_cast<size_t>(pages) + 1, NONE);
    freelist.falseTrunk = 0;
    freelist.whole = false;
    const char *first = pages == 0 ? nullptr : pageOf(1);
    if (!first)
        return;
    unsigned trunk = SqliteFacility::readBe32(first + FIRST_TRUNK_OFFSET);
    // A trunk holds its successor, a count and that many leaf page numbers.
    const unsigned maxLeaves = (usableSize - TRUNK_LEAVES) / PAGE_NUMBER_BYTES;
    bool eachOnce = true;
    unsigned listed = 0;
    while (trunk >= 1 && trunk <= pages && freelist.roles[trunk] == NONE) {
        const char *page = pageOf(trunk);
        if (!page)
            return;
        // A page that counts more leaves than a trunk holds is no trunk.
        const unsigned leaves = SqliteFacility::readBe32(page + TRUNK_LEAF_COUNT);
        if (leaves > maxLeaves) {
            freelist.falseTrunk = trunk;
            return;
        }
        freelist.roles[trunk] = TRUNK;
        ++listed;
        for (unsigned i = 0; i < leaves; ++i) {
            const unsigned leaf = SqliteFacility::readBe32(page + TRUNK_LEAVES + PAGE_NUMBER_BYTES * i);
            const bool unlisted = leaf >= 1 && leaf <= pages && freelist.roles[leaf] == NONE;
            if (unlisted)
                freelist.roles[leaf] = LEAF;
            listed += unlisted;
            eachOnce = eachOnce && unlisted;
        }
        trunk = SqliteFacility::readBe32(page);
    }
    const unsigned char *header = reinterpret_cast<const unsigned char *>(first);
    freelist.whole = eachOnce && trunk == 0 && listed == SqliteFacility::readBe32(first + FREE_PAGES_OFFSET)
        && Database::keptDatabaseSize(header) == pages;
}

} // namespace sqlite
} // namespace quelt
