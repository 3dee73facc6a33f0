#include "carve/WriteAheadLog.h"

#include <algorithm>
#include <fstream>
#include <map>

namespace quelt {
namespace sqlite {

namespace {

const uint32_t MAGIC = 0x377f0682;
const uint32_t BIG_ENDIAN_SUMS = 0x00000001;
const uint32_t VERSION = 3007000;
const unsigned SMALLEST_PAGE = 512;
const unsigned LARGEST_PAGE = 65536;
// Where the fields lie in the log header and in a frame header.
const unsigned VERSION_AT = 4;
const unsigned PAGE_SIZE_AT = 8;
const unsigned SALTS_AT = 16;
const unsigned HEADER_SUMS_AT = 24;
const unsigned COMMIT_PAGES_AT = 4;
const unsigned FRAME_SALTS_AT = 8;
const unsigned FRAME_SUMS_AT = 16;
// The frame header's bytes that its checksums take in.
const unsigned FRAME_SUMMED_BYTES = 8;
// The page is read in pieces of this size for the checksums.
const size_t READ_CHUNK = 1 << 16;

uint32_t be32(const unsigned char *bytes)
{
    return (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16)
        | (static_cast<uint32_t>(bytes[2]) << 8) | bytes[3];
}

uint32_t le32(const unsigned char *bytes)
{
    return (static_cast<uint32_t>(bytes[3]) << 24) | (static_cast<uint32_t>(bytes[2]) << 16)
        | (static_cast<uint32_t>(bytes[1]) << 8) | bytes[0];
}

// SQLite's running checksum of a log: over pairs of 32-bit words, read in
// the byte order the magic gives. bytes is a multiple of 8.
void checksum(bool bigEndian, const unsigned char *data, size_t bytes, uint32_t &s1, uint32_t &s2)
{
    for (size_t at = 0; at + 8 <= bytes; at += 8) {
        const uint32_t first = bigEndian ? be32(data + at) : le32(data + at);
        const uint32_t second = bigEndian ? be32(data + at + 4) : le32(data + at + 4);
        s1 += first + s2;
        s2 += second + s1;
    }
}

// The inverse of an odd number modulo 2^32 (Newton's steps, each doubling
// the bits that hold).
uint32_t oddInverse(uint32_t odd)
{
    uint32_t inverse = odd;
    for (int step = 0; step < 5; ++step)
        inverse *= 2 - odd * inverse;
    return inverse;
}

uint32_t byteSwapped(uint32_t word)
{
    return (word >> 24) | ((word >> 8) & 0xff00) | ((word << 8) & 0xff0000) | (word << 24);
}

} // namespace

bool WriteAheadLog::readHeader(const unsigned char *header)
{
    const uint32_t magic = be32(header);
    pageSize_ = be32(header + PAGE_SIZE_AT);
    bigEndianSums_ = (magic & BIG_ENDIAN_SUMS) != 0;
    if ((magic & ~BIG_ENDIAN_SUMS) != MAGIC || (pageSize_ & (pageSize_ - 1)) != 0 || pageSize_ < SMALLEST_PAGE
        || pageSize_ > LARGEST_PAGE)
        return false;
    salt1_ = be32(header + SALTS_AT);
    salt2_ = be32(header + SALTS_AT + 4);
    sum1_ = sum2_ = 0;
    checksum(bigEndianSums_, header, HEADER_SUMS_AT, sum1_, sum2_);
    return sum1_ == be32(header + HEADER_SUMS_AT) && sum2_ == be32(header + HEADER_SUMS_AT + 4);
}

void WriteAheadLog::read(const std::string &path, unsigned filePageSize)
{
    *this = WriteAheadLog();
    path_ = path;
    std::ifstream file(path, std::ios::in | std::ios::binary);
    if (!file.is_open())
        return;
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    // SQLite reads a log only where it holds more than its header.
    if (size <= static_cast<std::streamoff>(HEADER_BYTES))
        return;
    unsigned char header[HEADER_BYTES];
    file.seekg(0);
    if (!file.read(reinterpret_cast<char *>(header), HEADER_BYTES))
        return;
    const bool holds = readHeader(header);
    if (holds && be32(header + VERSION_AT) != VERSION) {
        state_ = REFUSED;
        return;
    }
    state_ = holds ? READ : NOT_A_LOG;
    if (!holds && filePageSize != 0)
        pageSize_ = filePageSize;
    // A header whose page size is none gives no frames to step over.
    if ((pageSize_ & (pageSize_ - 1)) != 0 || pageSize_ < SMALLEST_PAGE || pageSize_ > LARGEST_PAGE)
        return;
    const uint64_t frameBytes = FRAME_HEADER_BYTES + static_cast<uint64_t>(pageSize_);
    // The checksums run over pairs of words, each pair mapping a change
    // (d1, d2) of the sums to (d1 + d2, d1 + 2 * d2); a change of the first
    // word changes both sums by it after the first pair.
    firstWordWeight1_ = firstWordWeight2_ = 1;
    for (uint64_t pair = 1; pair < (FRAME_SUMMED_BYTES + pageSize_) / 8; ++pair) {
        firstWordWeight1_ += firstWordWeight2_;
        firstWordWeight2_ += firstWordWeight1_;
    }
    const uint64_t fileBytes = static_cast<uint64_t>(size);
    cut_ = (fileBytes - HEADER_BYTES) % frameBytes != 0;
    // The checksums run on while the frames hold; the first that does not
    // ends what SQLite reads, and the rest are read as they are.
    bool valid = holds;
    uint32_t s1 = sum1_;
    uint32_t s2 = sum2_;
    // The sums stored before a frame, those its own run on from.
    uint32_t stored1 = be32(header + HEADER_SUMS_AT);
    uint32_t stored2 = be32(header + HEADER_SUMS_AT + 4);
    bool seedHolds = holds;
    // The frames whose sums hold for another page number, and the largest
    // page that those whose sums hold as written name or give the database.
    std::vector<std::pair<size_t, uint32_t>> retold;
    uint32_t largestPage = 0;
    std::vector<Salts> salts;
    std::vector<bool> chained;
    std::vector<unsigned char> frame(static_cast<size_t>(frameBytes));
    for (uint64_t at = HEADER_BYTES; at + frameBytes <= fileBytes; at += frameBytes) {
        file.seekg(static_cast<std::streamoff>(at));
        if (!file.read(reinterpret_cast<char *>(frame.data()), static_cast<std::streamsize>(frameBytes)))
            break;
        const unsigned char *head = frame.data();
        uint32_t pageNumber = be32(head);
        valid = valid && pageNumber != 0 && be32(head + FRAME_SALTS_AT) == salt1_
            && be32(head + FRAME_SALTS_AT + 4) == salt2_;
        if (valid) {
            checksum(bigEndianSums_, head, FRAME_SUMMED_BYTES, s1, s2);
            for (size_t piece = 0; piece < pageSize_; piece += READ_CHUNK)
                checksum(bigEndianSums_, head + FRAME_HEADER_BYTES + piece,
                         std::min<size_t>(READ_CHUNK, pageSize_ - piece), s1, s2);
            valid = s1 == be32(head + FRAME_SUMS_AT) && s2 == be32(head + FRAME_SUMS_AT + 4);
        }
        // A frame's page number is told by its sums only where those it runs
        // on from are whole: a damaged sum before it reads as a changed
        // first word.
        Held held = valid ? AS_WRITTEN : NOT_AT_ALL;
        uint32_t summed = pageNumber;
        if (!valid && seedHolds)
            summed = pageNumberSummed(head, stored1, stored2, held);
        else if (!valid && sumsHold(head, stored1, stored2))
            held = AS_WRITTEN;
        seedHolds = held != NOT_AT_ALL;
        salts.push_back({be32(head + FRAME_SALTS_AT), be32(head + FRAME_SALTS_AT + 4)});
        chained.push_back(seedHolds);
        if (held == AS_WRITTEN)
            largestPage = std::max({largestPage, pageNumber, be32(head + COMMIT_PAGES_AT)});
        else if (held == FOR_ANOTHER_PAGE)
            retold.push_back({frames_.size(), summed});
        stored1 = be32(head + FRAME_SUMS_AT);
        stored2 = be32(head + FRAME_SUMS_AT + 4);
        const uint32_t commitPages = valid ? be32(head + COMMIT_PAGES_AT) : 0;
        frames_.push_back({pageNumber, commitPages, at + FRAME_HEADER_BYTES, false,
                           be32(head + COMMIT_PAGES_AT) != 0, 0});
        if (commitPages != 0) {
            applied_ = static_cast<unsigned>(frames_.size());
            committedPages_ = commitPages;
        }
    }
    for (unsigned i = 0; i < applied_; ++i)
        frames_[i].applied = true;
    // A damaged sum can read as a changed page number too, but never as one
    // of a page the log knows.
    for (const auto &frame : retold) {
        if (frame.second <= largestPage)
            frames_[frame.first].pageNumber = frame.second;
    }
    groupGenerations(salts, chained, holds);
}

void WriteAheadLog::groupGenerations(std::vector<Salts> &salts, const std::vector<bool> &chained, bool headerHolds)
{
    // A frame whose salts no neighbour shares but whose checksums run on
    // from its predecessor's has damaged salts: it is its predecessor's (the
    // first frame's predecessor is the header).
    for (size_t i = 0; i < salts.size(); ++i) {
        const bool alone = (i == 0 || salts[i] != salts[i - 1]) && (i + 1 == salts.size() || salts[i + 1] != salts[i]);
        if (!alone || !chained[i])
            continue;
        if (i > 0)
            salts[i] = salts[i - 1];
        else if (headerHolds)
            salts[i] = {salt1_, salt2_};
    }
    // The generations in the order their first frames come: newest first.
    std::map<Salts, unsigned> order;
    for (size_t i = 0; i < salts.size(); ++i)
        frames_[i].generation = order.emplace(salts[i], static_cast<unsigned>(order.size())).first->second;
    generations_ = static_cast<unsigned>(order.size());
}

void WriteAheadLog::frameSums(const unsigned char *frame, uint32_t &s1, uint32_t &s2) const
{
    checksum(bigEndianSums_, frame, FRAME_SUMMED_BYTES, s1, s2);
    for (size_t piece = 0; piece < pageSize_; piece += READ_CHUNK)
        checksum(bigEndianSums_, frame + FRAME_HEADER_BYTES + piece, std::min<size_t>(READ_CHUNK, pageSize_ - piece),
                 s1, s2);
}

bool WriteAheadLog::sumsHold(const unsigned char *frame, uint32_t seed1, uint32_t seed2) const
{
    frameSums(frame, seed1, seed2);
    return seed1 == be32(frame + FRAME_SUMS_AT) && seed2 == be32(frame + FRAME_SUMS_AT + 4);
}

uint32_t WriteAheadLog::pageNumberSummed(const unsigned char *frame, uint32_t seed1, uint32_t seed2,
                                         Held &held) const
{
    const uint32_t written = be32(frame);
    uint32_t s1 = seed1;
    uint32_t s2 = seed2;
    frameSums(frame, s1, s2);
    const uint32_t missing1 = be32(frame + FRAME_SUMS_AT) - s1;
    const uint32_t missing2 = be32(frame + FRAME_SUMS_AT + 4) - s2;
    held = missing1 == 0 && missing2 == 0 ? AS_WRITTEN : NOT_AT_ALL;
    if (held == AS_WRITTEN)
        return written;
    // The change of the first word that gives the stored sums: one weight is
    // odd (their parities run through (1, 1), (0, 1), (1, 0)), which gives
    // it, and the other must agree.
    const bool firstOdd = (firstWordWeight1_ & 1) != 0;
    const uint32_t change = firstOdd ? missing1 * oddInverse(firstWordWeight1_)
                                     : missing2 * oddInverse(firstWordWeight2_);
    if (change * firstWordWeight1_ != missing1 || change * firstWordWeight2_ != missing2)
        return written;
    const uint32_t word = (bigEndianSums_ ? written : byteSwapped(written)) + change;
    const uint32_t summed = bigEndianSums_ ? word : byteSwapped(word);
    held = summed != 0 ? FOR_ANOTHER_PAGE : NOT_AT_ALL;
    return summed != 0 ? summed : written;
}

} // namespace sqlite
} // namespace quelt
