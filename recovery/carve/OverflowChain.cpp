#include "carve/OverflowChain.h"

#include "carve/BtreePage.h"
#include "carve/PageMap.h"
#include "carve/SqliteFacility.h"

#include <algorithm>
#include <cstring>
#include <string>

// An overflowing table leaf cell ends its local part with the number of its
// first overflow page. Each overflow page reads:
//
//   next page    4-byte big-endian page number; 0 on the last page
//   content      usable size - 4 bytes of the payload
//
// The carver estimates where the local part ends from the serial types, so
// the page number is looked for at a few offsets around the estimate, and a
// chain is believed as far as its page numbers stay within the file and,
// with a page map, reach no page that the map knows to hold something else:
// the value is then cut there and marked partial.

namespace quelt {
namespace sqlite {

using common::Incident;

namespace {

// The survey is a step of the record inspector and reports as one.
const char *const SOURCE = "src/RecordInspector";
// A reassembled payload is at most 8 MiB.
const long long MAX_REASSEMBLED = 8388608;
// The closest a cell's local part can end to the page's start.
const long long LOWEST_POINTER_OFFSET = 10;
// Within this many bytes of the usable end only the last four bytes can
// hold the page number.
const long long POINTER_NEAR_END = 7;

} // namespace

long long LocalPayload::localSize(long long payload) const
{
    return btree::localPayloadBytes(payload, minLocal, maxLocal, usableSize);
}

OverflowChain::OverflowChain(Database *database, const LocalPayload &local, unsigned pages, unsigned pageSize,
                             const PageMap *pageMap)
    : database_(database), local_(local), pages_(pages), pageSize_(pageSize), pageMap_(pageMap)
{
}

std::vector<long long> OverflowChain::pointerCandidates(long long pointerOffset) const
{
    long long usable = local_.usableSize;
    if (pointerOffset >= usable - POINTER_NEAR_END)
        return {usable - btree::PAGE_NUMBER_BYTES};
    std::vector<long long> candidates;
    for (int d : {0, 1, 2, -1, 3, -2, -3})
        candidates.push_back(pointerOffset + d);
    return candidates;
}

std::vector<unsigned> OverflowChain::longest(const char *file, const char *page,
                                             const std::vector<long long> &candidates, long long overflowBytes,
                                             long long &winner) const
{
    std::vector<unsigned> best;
    std::vector<unsigned> chain;
    winner = -1;
    for (long long position : candidates) {
        unsigned q = SqliteFacility::readBe32(page + position);
        if (q < 2 || q > pages_)
            continue;
        chain.clear();
        const unsigned start = q;
        bool cut = false;
        // Bounded by the overflow size, which is below the reassembly cap:
        // a chain that names itself cannot loop for ever.
        for (long long reach = 3;;) {
            if (pageMap_ && pageMap_->endsChain(q, start)) {
                cut = true;
                break;
            }
            chain.push_back(q);
            reach += local_.usableSize;
            if (reach > overflowBytes)
                break;
            q = SqliteFacility::readBe32(file + static_cast<size_t>(q - 1) * pageSize_);
            if (q < 2 || q > pages_)
                break;
        }
        if (chain.size() > best.size() || (winner < 0 && cut)) {
            best.swap(chain);
            winner = position;
        }
    }
    return best;
}

bool OverflowChain::serveyOverflowedRecord(char *page, long long dataOffset, long long headerSize,
                                           long long payload, long long firstValueBytes, Values &values,
                                           Incident &incident) const
{
    long long usable = local_.usableSize;
    long long h = headerSize;
    long long local = local_.localSize(payload);
    if (local <= h || local <= 3) {
        incident.set(SqliteFacility::FAIL_OUT_OF_RANGE, "localSize[" + std::to_string(local) + "] <= headerSize[" + std::to_string(h) + "] or 3!", SOURCE,
                     "serveyOverflowedRecord", __LINE__);
        return false;
    }
    long long recordStart = dataOffset - h;
    long long pointerOffset = recordStart + local;
    if (pointerOffset <= LOWEST_POINTER_OFFSET) {
        incident.set(SqliteFacility::FAIL_OUT_OF_RANGE, "overflowPageNumberOffset[" + std::to_string(pointerOffset) + "] <= 10!", SOURCE,
                     "serveyLocalPartOfOverflowedRecord", __LINE__);
        return false;
    }
    if (pointerOffset >= usable) {
        incident.set(SqliteFacility::FAIL_OUT_OF_RANGE, "overflowPageNumberOffset[" + std::to_string(pointerOffset) + "] + 4 > pageLength[" + std::to_string(usable) + "]!",
                     SOURCE, "serveyLocalPartOfOverflowedRecord", __LINE__);
        return false;
    }
    values.bytes = page + dataOffset + firstValueBytes;
    values.length = static_cast<unsigned>(usable - dataOffset - firstValueBytes);
    long long total = payload - h;
    // Too large to reassemble: whatever chain were found, the values would
    // be read from the page, so the chains are not walked.
    if (total > MAX_REASSEMBLED)
        return true;
    Incident loading;
    std::shared_ptr<char> data = database_->getData(loading);
    long long winner = -1;
    std::vector<unsigned> chain;
    if (data)
        chain = longest(data.get(), page, pointerCandidates(pointerOffset), payload - local, winner);
    if (winner < 0)
        return true;
    local = winner - recordStart;
    if (total <= local)
        return true;
    if (local <= h + firstValueBytes) {
        incident.set(SqliteFacility::FAIL_OUT_OF_RANGE, "tunedLocalSize[" + std::to_string(local) + "] <= headerSize[" + std::to_string(h) + "] + firstValueBytes["
                             + std::to_string(firstValueBytes) + "]!",
                     SOURCE, "serveyOverflowedRecord", __LINE__);
        return false;
    }
    reassemble(data.get(), page, chain, dataOffset, h, local, total, firstValueBytes, values);
    return true;
}

// The local value bytes, then the content of each chain page in order, up
// to the payload's end or the chain's.
void OverflowChain::reassemble(const char *file, const char *page, const std::vector<unsigned> &chain,
                               long long dataOffset, long long headerSize, long long local, long long total,
                               long long firstValueBytes, Values &values) const
{
    // Only the bytes that the chain can supply are allocated.
    size_t perPage = local_.usableSize - btree::PAGE_NUMBER_BYTES;
    size_t copied = static_cast<size_t>(local - headerSize);
    size_t available = copied + chain.size() * perPage;
    std::vector<char> &bytes = values.reassembled;
    bytes.assign(std::min(static_cast<size_t>(total), available), 0);
    std::memcpy(bytes.data(), page + dataOffset, copied);
    for (unsigned q : chain) {
        if (copied >= bytes.size())
            break;
        size_t part = std::min(perPage, bytes.size() - copied);
        std::memcpy(bytes.data() + copied, file + static_cast<size_t>(q - 1) * pageSize_ + btree::PAGE_NUMBER_BYTES, part);
        copied += part;
    }
    values.bytes = bytes.data() + firstValueBytes;
    values.length = static_cast<unsigned>(copied - firstValueBytes);
}

} // namespace sqlite
} // namespace quelt
