#include "carve/Database.h"

#include "carve/BtreePage.h"
#include "common/CommonFacility.h"
#include "carve/SqliteFacility.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace quelt {
namespace sqlite {

using common::Incident;

namespace {

const char *const SOURCE = "src/Database";
const uint64_t SIZE_LIMIT = 1ULL << 32;

// Header fields read here beside the checked ones.
const unsigned CHANGE_COUNTER = 24;
const unsigned DATABASE_SIZE = 28;
const unsigned VERSION_VALID_FOR = 92;

std::string bracketed(const std::string &before, uint64_t value, const std::string &after)
{
    return before + "[" + std::to_string(value) + "]" + after;
}

// A whole file image is read once and then carved: on a large one, filling
// it a 4 KiB page at a time costs more than the read. Such an image is laid
// on whole 2 MiB pages where the system offers them.
const uint64_t HUGE_PAGE_BYTES = 2ULL << 20;
const uint64_t LARGE_IMAGE_BYTES = 4 * HUGE_PAGE_BYTES;

std::shared_ptr<char> allocateImage(uint64_t bytes)
{
#ifdef MADV_HUGEPAGE
    if (bytes >= LARGE_IMAGE_BYTES) {
        const uint64_t rounded = (bytes + HUGE_PAGE_BYTES - 1) / HUGE_PAGE_BYTES * HUGE_PAGE_BYTES;
        char *image = static_cast<char *>(std::aligned_alloc(HUGE_PAGE_BYTES, rounded));
        if (!image)
            return nullptr;
        // Only advice: without huge pages the image is as good.
        madvise(image, rounded, MADV_HUGEPAGE);
        return std::shared_ptr<char>(image, std::free);
    }
#endif
    return std::shared_ptr<char>(new (std::nothrow) char[bytes == 0 ? 1 : bytes], std::default_delete<char[]>());
}

} // namespace

Database::Database() = default;

Database::~Database()
{
    close();
}

void Database::open(const std::string &path, Incident &incident)
{
    incident.reset();
    close();
    file_.open(path, std::ios::in | std::ios::binary);
    if (!file_.is_open()) {
        incident.set(Incident::FAIL_GENERAL, "SqliteDB: open[" + path + "] fail!", SOURCE, "open", __LINE__);
        return;
    }
    unsigned char header[btree::FILE_HEADER_BYTES];
    file_.seekg(0);
    file_.read(reinterpret_cast<char *>(header), btree::FILE_HEADER_BYTES);
    if (file_.gcount() != static_cast<std::streamsize>(btree::FILE_HEADER_BYTES)) {
        file_.clear();
        incident.set(Incident::FAIL_GENERAL, bracketed("SqliteDB: header of", file_.gcount(), " bytes incomplete!"),
                     SOURCE, "open", __LINE__);
        return;
    }
    file_.clear();
    file_.seekg(0, std::ios::end);
    const std::streamoff fileBytes = file_.tellg();
    unsigned pages = 0;
    if (!validateHeader(header, fileBytes < 0 ? 0 : static_cast<uint64_t>(fileBytes), pages, incident))
        return;
    unsigned rawPageSize = SqliteFacility::readBe16(reinterpret_cast<char *>(header) + 16);
    pageSize_ = rawPageSize == 1 ? 65536 : rawPageSize;
    reservedSpace_ = header[20];
    pages_ = pages;
    textEncoding_ = 1;
    dbFilename_ = path;
}

void Database::open(const std::string &path)
{
    Incident incident;
    open(path, incident);
    if (!incident.succeeded())
        throw common::CommonFacility::translate(incident);
}

unsigned Database::countPages(const unsigned char *header, unsigned pageSize, uint64_t fileBytes)
{
    const char *raw = reinterpret_cast<const char *>(header);
    const uint64_t filePages = fileBytes / pageSize;
    const uint32_t inHeader = SqliteFacility::readBe32(raw + DATABASE_SIZE);
    const bool valid = inHeader != 0
        && SqliteFacility::readBe32(raw + CHANGE_COUNTER) == SqliteFacility::readBe32(raw + VERSION_VALID_FOR);
    // Every whole page the file holds is read: a size that was damaged to
    // less leaves rows on the pages past it, which SQLite reads no further.
    const unsigned pages = static_cast<unsigned>(std::min<uint64_t>(filePages, UINT32_MAX));
    if (!valid || inHeader <= filePages)
        return pages;
    sizeIncident_.set(Incident::FAIL_GENERAL,
                      bracketed("SqliteDB: the header's database size", inHeader,
                                bracketed(" pages is larger than the file's", filePages,
                                          " pages, which are read: SQLite itself refuses such a file!")),
                      SOURCE, "open", __LINE__);
    return pages;
}

bool Database::validateHeader(const unsigned char *header, uint64_t fileBytes, unsigned &foundPages,
                              Incident &incident)
{
    const char *raw = reinterpret_cast<const char *>(header);
    auto fail = [&incident](const std::string &message, uint32_t line) {
        incident.set(Incident::FAIL_GENERAL, "SqliteDB: " + message, SOURCE, "open", line);
        return false;
    };
    if (std::memcmp(header, "SQLite format 3", 16) != 0)
        return fail("magic number invalid!", __LINE__);
    unsigned pageSize = SqliteFacility::readBe16(raw + 16);
    if (pageSize != 1 && (pageSize < 512 || pageSize % 512 != 0))
        return fail(bracketed("page size", pageSize, " invalid!"), __LINE__);
    if (header[18] != 1 && header[18] != 2)
        return fail(bracketed("File format write version", header[18], " invalid!"), __LINE__);
    if (header[19] != 1 && header[19] != 2)
        return fail(bracketed("File format read version", header[19], " invalid!"), __LINE__);
    if (header[20] > 32)
        return fail(bracketed("Reserved space", header[20], " invalid!"), __LINE__);
    if (header[21] != 64)
        return fail(bracketed("Maximum embedded payload fraction", header[21], " invalid!"), __LINE__);
    if (header[22] != 32)
        return fail(bracketed("Minimum  embedded payload fraction", header[22], " invalid!"), __LINE__);
    if (header[23] != 32)
        return fail(bracketed("Leaf payload fraction", header[23], " invalid!"), __LINE__);
    const uint32_t pages = countPages(header, pageSize == 1 ? 65536 : pageSize, fileBytes);
    // The freelist fields are not checked: SQLite reads a file whose freelist
    // names pages past its end, and the page walk follows no such page.
    uint32_t schemaFormat = SqliteFacility::readBe32(raw + 44);
    if (schemaFormat < 1 || schemaFormat > 4)
        return fail(bracketed("The schema format number", schemaFormat, " invalid!"), __LINE__);
    uint32_t largestRoot = SqliteFacility::readBe32(raw + 52);
    if (largestRoot > pages)
        return fail(bracketed("The page number of the largest root b-tree page", largestRoot, " invalid!"),
                    __LINE__);
    uint32_t encoding = SqliteFacility::readBe32(raw + 56);
    if (encoding < 1 || encoding > 3)
        return fail(bracketed("The database text encoding", encoding, " invalid!"), __LINE__);
    if (encoding != 1)
        return fail(bracketed("The database text encoding", encoding, " not supported!"), __LINE__);
    // Offsets into the whole-file buffer are 32-bit at their users.
    uint64_t bytes = static_cast<uint64_t>(pages) * (pageSize == 1 ? 65536 : pageSize);
    if (bytes >= SIZE_LIMIT)
        return fail(bracketed("Database size", bytes, " too big!"), __LINE__);
    foundPages = pages;
    return true;
}

void Database::readBytes(uint64_t offset, uint64_t count, char *buffer, const char *function,
                         Incident &incident)
{
    if (!file_.is_open()) {
        incident.set(Incident::FAIL_GENERAL, "Database unopened!", SOURCE, function, __LINE__);
        return;
    }
    file_.clear();
    file_.seekg(static_cast<std::streamoff>(offset));
    file_.read(buffer, static_cast<std::streamsize>(count));
    if (!file_ || static_cast<uint64_t>(file_.gcount()) != count) {
        file_.clear();
        incident.set(Incident::FAIL_GENERAL, "Database read fail!", SOURCE, function, __LINE__);
        return;
    }
    incident.reset();
}

void Database::readPage(unsigned pageNumber, char *buffer, Incident &incident)
{
    if (pageNumber == 0) {
        incident.set(SqliteFacility::FAIL_OUT_OF_RANGE, "PageNumber[0] is invalid!", SOURCE, "readPage", __LINE__);
        return;
    }
    if (pageNumber > pages_) {
        incident.set(SqliteFacility::FAIL_OUT_OF_RANGE, bracketed("PageNumber to be read", pageNumber,
                                   bracketed(" is beyond pages", pages_, "!")),
                     SOURCE, "readPage", __LINE__);
        return;
    }
    readBytes(static_cast<uint64_t>(pageNumber - 1) * pageSize_, pageSize_, buffer, "readPage",
              incident);
}

void Database::readPages(unsigned pageNumberStart, unsigned readPageNum, char *buffer,
                         Incident &incident)
{
    if (pageNumberStart == 0) {
        incident.set(SqliteFacility::FAIL_OUT_OF_RANGE, "pageNumberStart[0] is invalid!", SOURCE, "readPages", __LINE__);
        return;
    }
    if (static_cast<uint64_t>(pageNumberStart) + readPageNum - 1 > pages_) {
        incident.set(SqliteFacility::FAIL_OUT_OF_RANGE, bracketed("pageNumberStart", pageNumberStart,
                                   bracketed(", readPageNum", readPageNum,
                                             bracketed(" is beyond pages", pages_, "!"))),
                     SOURCE, "readPages", __LINE__);
        return;
    }
    readBytes(static_cast<uint64_t>(pageNumberStart - 1) * pageSize_,
              static_cast<uint64_t>(readPageNum) * pageSize_, buffer, "readPages", incident);
}

std::shared_ptr<char> Database::getData(Incident &incident)
{
    incident.reset();
    if (data_)
        return data_;
    uint64_t bytes = static_cast<uint64_t>(pages_) * pageSize_;
    // A header may claim more pages than the file holds: refuse before allocating.
    if (file_.is_open()) {
        file_.clear();
        file_.seekg(0, std::ios::end);
        std::streamoff fileSize = file_.tellg();
        if (fileSize < 0 || static_cast<uint64_t>(fileSize) < bytes) {
            file_.clear();
            incident.set(Incident::FAIL_GENERAL, "Database read fail!", SOURCE, "readPages", __LINE__);
            return nullptr;
        }
    }
    std::shared_ptr<char> data = allocateImage(bytes);
    if (!data.get()) {
        incident.set(Incident::FAIL_GENERAL, bracketed("Memory insufficient", bytes, "!"), SOURCE, "getData", __LINE__);
        return nullptr;
    }
    if (pages_ > 0) {
        readPages(1, pages_, data.get(), incident);
        if (!incident.succeeded())
            return nullptr;
    }
    data_ = data;
    return data_;
}

void Database::close()
{
    if (file_.is_open())
        file_.close();
    dbFilename_.clear();
    sizeIncident_.reset();
    // The image belongs to the closed file: a later open loads its own.
    data_.reset();
}

std::ostream &operator<<(std::ostream &out, const Database &database)
{
    out << "DbFilename: " << database.getDbFilename() << std::endl;
    out << "Page Size: " << database.getPageSize() << std::endl;
    out << "Reserved Space: " << database.getReservedSpacePerPage() << std::endl;
    out << "Pages: " << database.getPages() << std::endl;
    out << "TextEncoding: " << database.getTextEncoding() << std::endl;
    return out;
}

} // namespace sqlite
} // namespace quelt
