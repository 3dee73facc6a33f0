#include "carve/Database.h"

#include "carve/BtreePage.h"
#include "common/CommonFacility.h"
#include "carve/SqliteFacility.h"
#include "carve/WriteAheadLog.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <string_view>
#include <unordered_map>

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
    open(path, std::string(), incident);
}

void Database::open(const std::string &path, const std::string &walPath, Incident &incident)
{
    incident.reset();
    close();
    file_.open(path, std::ios::in | std::ios::binary);
    if (!file_.is_open()) {
        incident.set(Incident::FAIL_GENERAL, "SqliteDB: open[" + path + "] fail!", SOURCE, "open", __LINE__);
        return;
    }
    file_.seekg(0, std::ios::end);
    const std::streamoff endOfFile = file_.tellg();
    const uint64_t fileBytes = endOfFile < 0 ? 0 : static_cast<uint64_t>(endOfFile);
    WriteAheadLog log;
    if (!walPath.empty())
        log.read(walPath);
    // Page 1 as SQLite reads it: the log's where a frame it applies holds it.
    const WriteAheadLog::Frame *firstPage = nullptr;
    for (unsigned i = 0; i < log.appliedFrames(); ++i) {
        if (log.frames()[i].pageNumber == 1)
            firstPage = &log.frames()[i];
    }
    unsigned char header[HEADER_READ] = {};
    unsigned read = 0;
    if (!readHeader(firstPage ? walPath : std::string(), firstPage ? firstPage->offset : 0, header, read, incident))
        return;
    const bool withLog = log.appliedFrames() > 0;
    TakenHeader taken;
    if (!takeHeader(header, read, fileBytes, withLog ? log.pageSize() : 0, taken, incident))
        return;
    // A log SQLite does not read keeps its frames as superseded versions,
    // of the file's page size: its header's may be what is damaged.
    if (log.state() == WriteAheadLog::NOT_A_LOG && log.pageSize() != taken.pageSize)
        log.read(walPath, taken.pageSize);
    const uint64_t pages = withLog ? log.committedPages() : countPages(header, taken.pageSize, fileBytes, taken);
    // Offsets into the whole-file buffer are 32-bit at their users.
    const uint64_t bytes = pages * taken.pageSize;
    if (bytes >= SIZE_LIMIT) {
        incident.set(Incident::FAIL_GENERAL, bracketed("SqliteDB: Database size", bytes, " too big!"), SOURCE, "open",
                     __LINE__);
        return;
    }
    pageSize_ = taken.pageSize;
    reservedSpace_ = static_cast<uint16_t>(taken.reserved);
    pages_ = static_cast<unsigned>(pages);
    textEncoding_ = 1;
    if (!taken.refusals.empty()) {
        std::string said;
        for (const std::string &refusal : taken.refusals)
            said += (said.empty() ? "" : "; ") + refusal;
        refusalIncident_.set(Incident::FAIL_GENERAL, said, SOURCE, "open", __LINE__);
    }
    dbFilename_ = path;
    walPath_ = walPath;
    placeFrames(log, fileBytes);
}

bool Database::readHeader(const std::string &walPath, uint64_t offset, unsigned char *header, unsigned &read,
                          Incident &incident)
{
    std::ifstream log;
    std::istream *from = &file_;
    if (!walPath.empty()) {
        log.open(walPath, std::ios::in | std::ios::binary);
        from = &log;
    }
    from->clear();
    from->seekg(static_cast<std::streamoff>(offset));
    from->read(reinterpret_cast<char *>(header), HEADER_READ);
    read = static_cast<unsigned>(std::max<std::streamsize>(from->gcount(), 0));
    from->clear();
    if (read < btree::FILE_HEADER_BYTES) {
        incident.set(Incident::FAIL_GENERAL, bracketed("SqliteDB: header of", read, " bytes incomplete!"),
                     SOURCE, "open", __LINE__);
        return false;
    }
    return true;
}

void Database::placeFrames(const WriteAheadLog &log, uint64_t fileBytes)
{
    const unsigned filePages = static_cast<unsigned>(std::min<uint64_t>(fileBytes / pageSize_, UINT32_MAX));
    const bool sameSize = log.pageSize() == pageSize_;
    logFrames_ = sameSize ? log.appliedFrames() : 0;
    frameOfPage_.assign(logFrames_ > 0 ? static_cast<size_t>(pages_) + 1 : 0, 0);
    for (unsigned i = 0; i < logFrames_; ++i) {
        if (log.frames()[i].pageNumber <= pages_)
            frameOfPage_[log.frames()[i].pageNumber] = i + 1;
    }
    logOffsets_.clear();
    for (const WriteAheadLog::Frame &frame : log.frames())
        logOffsets_.push_back(frame.offset);
    if (sameSize && !log.frames().empty())
        readHistory(log, filePages);
    for (const Version &version : history_) {
        if (!version.image)
            superseded_.push_back(version);
    }
    tellLog(log, sameSize);
}

void Database::readHistory(const WriteAheadLog &log, unsigned filePages)
{
    std::vector<std::vector<unsigned>> byGeneration(log.generations());
    for (unsigned i = 0; i < log.frames().size(); ++i)
        byGeneration[log.frames()[i].generation].push_back(i);
    unsigned state = 0;
    // A generation's frames, each commit a state, and those past its last
    // commit one more.
    auto addGeneration = [&](const std::vector<unsigned> &frames) {
        for (size_t k = 0; k < frames.size(); ++k) {
            const unsigned i = frames[k];
            const WriteAheadLog::Frame &frame = log.frames()[i];
            const bool image = i < logFrames_ && frame.pageNumber <= pages_ && frameOfPage_[frame.pageNumber] == i + 1;
            history_.push_back({frame.pageNumber, true, frame.offset, state, image, frame.generation});
            if (i + 1 == logFrames_)
                imageState_ = state;
            if (frame.endsCommit || k + 1 == frames.size())
                ++state;
        }
    };
    for (size_t g = byGeneration.size(); g-- > 1;)
        addGeneration(byGeneration[g]);
    // The file's pages: those the log replaces, or that its last commit cut
    // off, are superseded.
    for (unsigned n = 1; n <= filePages; ++n) {
        const bool image = n <= pages_ && (logFrames_ == 0 || frameOfPage_[n] == 0);
        history_.push_back({n, false, static_cast<uint64_t>(n - 1) * pageSize_, state, image, FILE_GROUP});
    }
    if (logFrames_ == 0)
        imageState_ = state;
    ++state;
    if (!byGeneration.empty())
        addGeneration(byGeneration.front());
}

void Database::tellLog(const WriteAheadLog &log, bool sameSize)
{
    const std::string named = "SqliteDB: the log[" + log.path() + "]";
    // What is said of the frames SQLite leaves unapplied: a carving reader
    // reads them for the deleted rows of their states; a reader of live
    // rows alone shows none of them.
    auto tell = [&](const std::string &said, uint64_t frames) {
        const std::string read = frames == 0
            ? "!"
            : bracketed(", its", frames, " frames read for the deleted rows of the states they hold!");
        const std::string shown = frames == 0
            ? "!"
            : bracketed(", its", frames, " frames not shown: only SQLite's read is!");
        logIncident_.set(Incident::FAIL_GENERAL, named + said + read, SOURCE, "open", __LINE__);
        logNotShown_.set(Incident::FAIL_GENERAL, named + said + shown, SOURCE, "open", __LINE__);
    };
    if (log.state() == WriteAheadLog::REFUSED) {
        tell(" is of a version SQLite refuses to read; the file was read without it", 0);
    } else if (log.state() == WriteAheadLog::NOT_A_LOG) {
        tell(" has no valid header: SQLite reads the file without it", log.frames().size());
    } else if (log.state() == WriteAheadLog::READ && !sameSize) {
        tell(bracketed(" has pages of", log.pageSize(), bracketed(" bytes, not the file's", pageSize_, ": it was not read")), 0);
    } else if (log.state() == WriteAheadLog::READ && (log.frames().size() > log.appliedFrames() || log.cutFrame())) {
        const uint64_t past = log.frames().size() - log.appliedFrames();
        tell(bracketed(" holds", past, " frames past its last valid commit") + (log.cutFrame() ? " and a cut one" : "")
                 + ", which SQLite does not apply",
             past);
    }
}

void Database::open(const std::string &path)
{
    Incident incident;
    open(path, incident);
    if (!incident.succeeded())
        throw common::CommonFacility::translate(incident);
}

unsigned Database::keptDatabaseSize(const unsigned char *header)
{
    const char *raw = reinterpret_cast<const char *>(header);
    const uint32_t inHeader = SqliteFacility::readBe32(raw + DATABASE_SIZE);
    const bool valid = SqliteFacility::readBe32(raw + CHANGE_COUNTER) == SqliteFacility::readBe32(raw + VERSION_VALID_FOR);
    return valid ? inHeader : 0;
}

unsigned Database::countPages(const unsigned char *header, unsigned pageSize, uint64_t fileBytes, TakenHeader &taken)
{
    const uint64_t filePages = fileBytes / pageSize;
    const uint32_t inHeader = keptDatabaseSize(header);
    // Every whole page the file holds is read: a size that was damaged to
    // less leaves rows on the pages past it, which SQLite reads no further.
    const unsigned pages = static_cast<unsigned>(std::min<uint64_t>(filePages, UINT32_MAX));
    if (inHeader > filePages)
        taken.refusals.push_back(bracketed("SqliteDB: the header's database size", inHeader,
                                           bracketed(" pages is larger than the file's", filePages,
                                                     " pages, which are read: SQLite itself refuses such a file!")));
    return pages;
}

void Database::readBytes(uint64_t offset, uint64_t count, char *buffer, const char *function,
                         Incident &incident)
{
    if (!file_.is_open()) {
        incident.set(Incident::FAIL_GENERAL, "Database unopened!", SOURCE, function, __LINE__);
        return;
    }
    const std::lock_guard<std::mutex> reading(fileAccess_);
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
    if (readsLog()) {
        std::ifstream log(walPath_, std::ios::in | std::ios::binary);
        readImagePage(pageNumber, log, buffer);
        incident.reset();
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
    if (!walPath_.empty())
        return loadWithLog(incident);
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

std::shared_ptr<char> Database::loadWithLog(Incident &incident)
{
    const uint64_t imageBytes = static_cast<uint64_t>(pages_) * pageSize_;
    const uint64_t bytes = imageBytes + static_cast<uint64_t>(superseded_.size()) * pageSize_;
    if (bytes >= SIZE_LIMIT) {
        incident.set(Incident::FAIL_GENERAL, bracketed("Database size", bytes, " too big!"), SOURCE, "getData", __LINE__);
        return nullptr;
    }
    std::shared_ptr<char> data = allocateImage(bytes);
    if (!data.get()) {
        incident.set(Incident::FAIL_GENERAL, bracketed("Memory insufficient", bytes, "!"), SOURCE, "getData", __LINE__);
        return nullptr;
    }
    std::ifstream log(walPath_, std::ios::in | std::ios::binary);
    auto readAt = [&](bool inLog, uint64_t offset, char *into) { readPageAt(inLog ? &log : nullptr, offset, into); };
    for (unsigned n = 1; n <= pages_; ++n)
        readImagePage(n, log, data.get() + static_cast<size_t>(n - 1) * pageSize_);
    // A version alike to the image's page or to one kept before is no other:
    // those kept are found by their page number and a digest of their bytes,
    // and where each version lies is kept for the history.
    std::vector<Version> kept;
    std::vector<unsigned> lies(superseded_.size());
    std::unordered_multimap<uint64_t, size_t> keptByDigest;
    char *next = data.get() + imageBytes;
    for (size_t i = 0; i < superseded_.size(); ++i) {
        const Version &version = superseded_[i];
        readAt(version.inLog, version.offset, next);
        const bool image = version.pageNumber >= 1 && version.pageNumber <= pages_
            && std::memcmp(next, data.get() + static_cast<size_t>(version.pageNumber - 1) * pageSize_, pageSize_) == 0;
        const uint64_t digest = std::hash<std::string_view>()(std::string_view(next, pageSize_)) ^ version.pageNumber;
        size_t seen = kept.size();
        for (auto same = keptByDigest.equal_range(digest); same.first != same.second && !image && seen == kept.size();
             ++same.first) {
            const size_t k = same.first->second;
            if (kept[k].pageNumber == version.pageNumber
                && std::memcmp(next, data.get() + imageBytes + k * pageSize_, pageSize_) == 0)
                seen = k;
        }
        lies[i] = image ? version.pageNumber : pages_ + 1 + static_cast<unsigned>(seen);
        if (image || seen != kept.size())
            continue;
        keptByDigest.insert({digest, kept.size()});
        kept.push_back(version);
        next += pageSize_;
    }
    superseded_.swap(kept);
    keepHistory(lies);
    // SQLite reads the image from memory, where it keeps no log: its header
    // gives the rollback-journal format.
    if (readsLog() && pages_ > 0) {
        btree::markRollbackFormat(data.get());
    }
    data_ = data;
    return data_;
}

void Database::keepHistory(const std::vector<unsigned> &lies)
{
    pageHistory_ = PageHistory();
    pageHistory_.imageState = imageState_;
    size_t superseded = 0;
    for (const Version &version : history_) {
        if (version.state >= pageHistory_.states.size()) {
            pageHistory_.states.resize(version.state + 1);
            pageHistory_.groups.resize(version.state + 1, version.group);
        }
        const unsigned at = version.image ? version.pageNumber : lies[superseded++];
        pageHistory_.states[version.state].push_back({version.pageNumber, at});
    }
    history_.clear();
    history_.shrink_to_fit();
}

void Database::readPageAt(std::ifstream *log, uint64_t offset, char *into)
{
    // Bytes past the end of the file read as zeros, as SQLite reads them.
    std::istream &from = log ? static_cast<std::istream &>(*log) : file_;
    const std::lock_guard<std::mutex> reading(fileAccess_);
    from.clear();
    from.seekg(static_cast<std::streamoff>(offset));
    from.read(into, pageSize_);
    const std::streamsize read = std::max<std::streamsize>(from.gcount(), 0);
    std::memset(into + read, 0, pageSize_ - static_cast<size_t>(read));
    from.clear();
}

void Database::readImagePage(unsigned pageNumber, std::ifstream &log, char *into)
{
    const uint32_t frame = frameOfPage_.empty() ? 0 : frameOfPage_[pageNumber];
    if (frame != 0)
        readPageAt(&log, logOffsets_[frame - 1], into);
    else
        readPageAt(nullptr, static_cast<uint64_t>(pageNumber - 1) * pageSize_, into);
}

baseapi::SqliteConnection Database::connect(Incident &incident)
{
    if (!readsLog())
        return baseapi::SqliteConnection::openReadOnly(dbFilename_, incident);
    std::shared_ptr<char> data = getData(incident);
    if (!data)
        return baseapi::SqliteConnection();
    return baseapi::SqliteConnection::openImage(data, static_cast<uint64_t>(pages_) * pageSize_, dbFilename_, incident);
}

baseapi::SqliteConnection Database::connect(const std::string &path, const std::string &walPath, Incident &incident,
                                            Incident *logIncident)
{
    Database database;
    database.open(path, walPath, incident);
    // The caller shows SQLite's read alone.
    if (logIncident)
        *logIncident = database.logNotShown_;
    // A file this reader refuses is SQLite's to judge.
    if (!incident.succeeded() || !database.readsLog())
        return baseapi::SqliteConnection::openReadOnly(path, incident);
    return database.connect(incident);
}

void Database::close()
{
    if (file_.is_open())
        file_.close();
    dbFilename_.clear();
    walPath_.clear();
    frameOfPage_.clear();
    logOffsets_.clear();
    superseded_.clear();
    history_.clear();
    pageHistory_ = PageHistory();
    imageState_ = 0;
    logFrames_ = 0;
    logIncident_.reset();
    logNotShown_.reset();
    refusalIncident_.reset();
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
