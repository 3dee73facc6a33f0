#include "carve/Database.h"

#include "carve/BtreePage.h"
#include "carve/SqliteFacility.h"

#include <algorithm>
#include <cstring>
#include <vector>

// The 100-byte file header, taken as SQLite takes it:
//
//    OFFSET   SIZE    FIELD                        AS SQLITE TAKES IT
//      0       16     "SQLite format 3\0"          else no database
//     16        2     page size                    a power of two, 512 to
//                                                  32768, or 1 for 65536
//     18        1     write version                any (above 2: read-only)
//     19        1     read version                 at most 2
//     20        1     reserved bytes per page      leaving 480 usable bytes
//     21        3     payload fractions            64, 32 and 32
//     24        4     change counter
//     28        4     database size in pages       where not 0 and the change
//                                                  counter equals offset 92
//     44        4     schema format                its low byte; 0 reads as
//                                                  1, above 4 is refused
//     52        4     largest root page            not read
//     56        4     text encoding                its low two bits; 0 reads
//                                                  as 1 (UTF-8)
//     92        4     version-valid-for number
//
// A field SQLite refuses the file for is read past, and said: the page size
// where the file itself tells what it should be (by where its pages' b-tree
// headers lie), the payload fractions (SQLite allows only one value of
// each), the read version and the schema format (the pages are read as they
// lie). The file is refused for a magic that is none, a page size nothing
// tells, reserved space that leaves too few usable bytes, or a text
// encoding other than UTF-8.

namespace quelt {
namespace sqlite {

using common::Incident;

namespace {

const char *const SOURCE = "src/Database";
const char MAGIC[] = "SQLite format 3";
const unsigned PAGE_SIZE_AT = 16;
const unsigned READ_VERSION_AT = 19;
const unsigned RESERVED_AT = 20;
const unsigned FRACTIONS_AT = 21;
const unsigned SCHEMA_FORMAT_AT = 44;
const unsigned TEXT_ENCODING_AT = 56;
const unsigned SMALLEST_PAGE = 512;
const unsigned LARGEST_PAGE = 65536;
const unsigned LARGEST_PAGE_FIELD = 1;
const unsigned HIGHEST_READ_VERSION = 2;
const unsigned LEAST_USABLE = 480;
const unsigned char FRACTIONS[] = {64, 32, 32};
const char *const FRACTION_NAMES[] = {"Maximum embedded payload fraction", "Minimum  embedded payload fraction",
                                      "Leaf payload fraction"};
const unsigned HIGHEST_SCHEMA_FORMAT = 4;
const uint32_t LOW_BYTE = 0xFF;
const uint32_t ENCODING_BITS = 3;
const uint32_t UTF8 = 1;
// The pages looked at for each page size the file may have.
const unsigned SAMPLED_PAGES = 64;
// A page size is taken where its pages' headers hold nearly as often as
// those of the size whose hold most often: a size twice the file's finds
// every other page of it, each of which holds.
const double NEARLY_AS_OFTEN = 0.75;

std::string bracketed(const std::string &before, uint64_t value, const std::string &after)
{
    return before + "[" + std::to_string(value) + "]" + after;
}

bool isPageSize(unsigned size)
{
    return size >= SMALLEST_PAGE && size <= LARGEST_PAGE && (size & (size - 1)) == 0;
}

// Whether a page's b-tree header holds for a page of `size` bytes.
bool btreeHeaderHolds(const unsigned char *page, unsigned at, unsigned size)
{
    const uint8_t flag = page[at];
    if (!btree::isBtreeFlag(flag))
        return false;
    const unsigned header = btree::isLeafFlag(flag) ? btree::LEAF_HEADER : btree::INTERIOR_HEADER;
    const unsigned cells = (page[at + btree::CELL_COUNT] << 8) | page[at + btree::CELL_COUNT + 1];
    unsigned contentStart = (page[at + btree::CONTENT_START] << 8) | page[at + btree::CONTENT_START + 1];
    contentStart = contentStart == 0 ? LARGEST_PAGE : contentStart;
    const unsigned pointersEnd = at + header + btree::CELL_POINTER_BYTES * cells;
    return pointersEnd <= contentStart && contentStart <= size;
}

} // namespace

unsigned Database::pageSizeOfPages(uint64_t fileBytes, unsigned headerSize)
{
    std::vector<unsigned char> start(
        static_cast<size_t>(std::min<uint64_t>(fileBytes, static_cast<uint64_t>(SAMPLED_PAGES + 1) * LARGEST_PAGE)));
    file_.clear();
    file_.seekg(0);
    file_.read(reinterpret_cast<char *>(start.data()), static_cast<std::streamsize>(start.size()));
    start.resize(static_cast<size_t>(std::max<std::streamsize>(file_.gcount(), 0)));
    file_.clear();
    if (start.size() < btree::FILE_HEADER_BYTES + btree::INTERIOR_HEADER)
        return 0;
    double best = 0;
    std::vector<std::pair<unsigned, double>> sizes;
    for (unsigned size = SMALLEST_PAGE; size <= LARGEST_PAGE; size *= 2) {
        // A file is whole pages, its first among them (but for the header's
        // size, whose first page may be the one damaged).
        if (fileBytes < size || fileBytes % size != 0
            || (size != headerSize && !btreeHeaderHolds(start.data(), btree::FILE_HEADER_BYTES, size)))
            continue;
        unsigned looked = 0;
        unsigned held = 0;
        for (uint64_t at = size; at + btree::INTERIOR_HEADER <= start.size() && looked < SAMPLED_PAGES; at += size) {
            ++looked;
            held += btreeHeaderHolds(start.data() + at, 0, size) ? 1 : 0;
        }
        // A file of one page of this size shows nothing else.
        const double often = looked == 0 ? 1.0 : static_cast<double>(held) / looked;
        sizes.push_back({size, often});
        best = std::max(best, often);
    }
    for (const auto &size : sizes) {
        if (best > 0 && size.second >= best * NEARLY_AS_OFTEN)
            return size.first;
    }
    return 0;
}

bool Database::takeHeader(const unsigned char *header, unsigned read, uint64_t fileBytes, unsigned logPageSize,
                          TakenHeader &taken, Incident &incident)
{
    const char *raw = reinterpret_cast<const char *>(header);
    auto fail = [&incident](const std::string &message, uint32_t line) {
        incident.set(Incident::FAIL_GENERAL, "SqliteDB: " + message, SOURCE, "open", line);
        return false;
    };
    const char *const REFUSED = ": SQLite itself refuses such a file!";
    if (std::memcmp(header, MAGIC, sizeof MAGIC) != 0)
        return fail("magic number invalid!", __LINE__);
    const unsigned field = SqliteFacility::readBe16(raw + PAGE_SIZE_AT);
    taken.pageSize = field == LARGEST_PAGE_FIELD ? LARGEST_PAGE : field;
    // A page size that makes the database size it keeps longer than the
    // file, or in whose first page the schema's b-tree header does not hold
    // (SQLite finds the schema malformed), is as wrong as one SQLite
    // refuses: the file's pages, or the log's frames, show the one they
    // have.
    const unsigned keptPages = keptDatabaseSize(header);
    auto fits = [&](unsigned size) { return logPageSize != 0 || static_cast<uint64_t>(keptPages) * size <= fileBytes; };
    // A file too short to hold the schema's b-tree header does not tell.
    const bool firstPageHolds = logPageSize != 0 || read < HEADER_READ
        || btreeHeaderHolds(header, btree::FILE_HEADER_BYTES, taken.pageSize);
    if (!isPageSize(taken.pageSize) || !fits(taken.pageSize) || !firstPageHolds) {
        const unsigned shown = isPageSize(logPageSize) ? logPageSize : pageSizeOfPages(fileBytes, taken.pageSize);
        if (shown != 0 && shown != taken.pageSize && fits(shown)) {
            taken.refusals.push_back(bracketed("SqliteDB: page size", field,
                                               bracketed(" invalid; the pages show", shown, ", which was read") + REFUSED));
            taken.pageSize = shown;
        } else if (!isPageSize(taken.pageSize)) {
            return fail(bracketed("page size", field, " invalid!"), __LINE__);
        }
    }
    if (header[READ_VERSION_AT] > HIGHEST_READ_VERSION)
        taken.refusals.push_back(bracketed("SqliteDB: File format read version", header[READ_VERSION_AT],
                                           " is none SQLite reads; the file was read as its format is") + REFUSED);
    for (unsigned i = 0; i < sizeof FRACTIONS; ++i) {
        if (header[FRACTIONS_AT + i] != FRACTIONS[i])
            taken.refusals.push_back(bracketed(std::string("SqliteDB: ") + FRACTION_NAMES[i], header[FRACTIONS_AT + i],
                                               bracketed(" invalid; read as", FRACTIONS[i], ", the only one SQLite allows")
                                                   + REFUSED));
    }
    taken.reserved = header[RESERVED_AT];
    if (taken.pageSize - taken.reserved < LEAST_USABLE)
        return fail(bracketed("Reserved space", taken.reserved,
                              bracketed(" leaves fewer than", LEAST_USABLE, " usable bytes a page!")),
                    __LINE__);
    const uint32_t format = SqliteFacility::readBe32(raw + SCHEMA_FORMAT_AT) & LOW_BYTE;
    if (format > HIGHEST_SCHEMA_FORMAT)
        taken.refusals.push_back(bracketed("SqliteDB: The schema format number", format, " is none SQLite reads") + REFUSED);
    uint32_t encoding = SqliteFacility::readBe32(raw + TEXT_ENCODING_AT) & ENCODING_BITS;
    encoding = encoding == 0 ? UTF8 : encoding;
    if (encoding != UTF8)
        return fail(bracketed("The database text encoding", encoding, " not supported!"), __LINE__);
    return true;
}

} // namespace sqlite
} // namespace quelt
