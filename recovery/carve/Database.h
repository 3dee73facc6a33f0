#ifndef QUELT_SQLITE_DATABASE_H
#define QUELT_SQLITE_DATABASE_H

#include "carve/BtreePage.h"
#include "carve/PageHistory.h"
#include "common/Incident.h"
#include "sqlite/SqliteConnection.h"

#include <cstdint>
#include <fstream>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace quelt {
namespace sqlite {

class WriteAheadLog;

// A read-only view of one SQLite database file, read with its write-ahead
// log where one is given, as SQLite reads the pair: the validated header's
// page geometry, page reads and the page image loaded into one buffer. The
// image is the file's pages, each replaced by its last frame in the log up to
// the log's last valid commit. After the image, the buffer holds the
// superseded versions of pages: each file page the log replaces, each frame
// of the log that a later one of its page replaces, and each whole frame
// SQLite does not apply (past the last valid commit, of an older generation
// a restart left, of a log SQLite ignores). Their rows are no live ones;
// each version belongs to the state of the history that wrote it
// (getHistory), whose trees tell its table.
class Database {
public:
    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    void open(const std::string &path, common::Incident &incident);
    // The header's database size where SQLite takes it (its change counter
    // equal to its version-valid-for number), else 0.
    static unsigned keptDatabaseSize(const unsigned char *header);
    // With the log at walPath (empty, or a file that does not exist: none).
    void open(const std::string &path, const std::string &walPath, common::Incident &incident);
    // Throws CommonException on failure.
    void open(const std::string &path);
    // Also drops this object's hold on the image loaded by getData; holders
    // of the image keep it.
    void close();
    bool isOpen() const { return file_.is_open(); }

    std::string getDbFilename() const { return dbFilename_; }
    unsigned getPageSize() const { return pageSize_; }
    uint16_t getReservedSpacePerPage() const { return reservedSpace_; }
    // The pages of the image. Without frames of the log: as many whole
    // pages as the file holds (a header's database size damaged to less
    // leaves rows on the pages past it). With them: the database size that
    // the log's last valid commit gives.
    unsigned getPages() const { return pages_; }
    // The superseded versions of pages that getData holds after the image,
    // and the page number each was a version of (slot: from 0).
    unsigned getSupersededPages() const { return static_cast<unsigned>(superseded_.size()); }
    unsigned getSupersededPageNumber(unsigned slot) const { return superseded_[slot].pageNumber; }
    // Which state wrote each page of the image and each superseded version,
    // once getData has loaded them; empty without frames of a log.
    const PageHistory &getHistory() const { return pageHistory_; }
    // Whether the image holds frames of the log: SQLite's read then differs
    // from the file's.
    bool readsLog() const { return logFrames_ > 0; }
    // A failure naming the log where SQLite does not read all of it: frames
    // past its last valid commit (torn, cut, of an older generation or of
    // other salts), or a log SQLite refuses or ignores; it says how many
    // frames were read for the deleted rows of the states they hold. A
    // success otherwise.
    const common::Incident &getLogIncident() const { return logIncident_; }
    // A read-only SQLite connection on what SQLite reads of the pair: the
    // file itself (immutable) where the image holds no frame of the log,
    // else the image, loaded by getData if it was not.
    baseapi::SqliteConnection connect(common::Incident &incident);
    // connect on a Database of its own, for a reader that needs no pages
    // and shows live rows alone; logIncident, where given, receives what
    // getLogIncident says, but that those frames were not shown.
    static baseapi::SqliteConnection connect(const std::string &path, const std::string &walPath,
                                             common::Incident &incident, common::Incident *logIncident = nullptr);
    // A failure naming what SQLite refuses the file for and what was read
    // in its place: a header's valid database size larger than the file
    // (the file's pages were read), a page size that is none or that makes
    // that size larger than the file (the one the pages or the log's frames
    // show was read), a read version above 2, payload fractions or a schema
    // format SQLite does not allow. A success otherwise.
    const common::Incident &getRefusalIncident() const { return refusalIncident_; }
    unsigned getTextEncoding() const { return textEncoding_; }

    // A page of the image.
    void readPage(unsigned pageNumber, char *buffer, common::Incident &incident);
    void readPages(unsigned pageNumberStart, unsigned readPageNum, char *buffer,
                   common::Incident &incident);
    std::shared_ptr<char> getData(common::Incident &incident);

private:
    // The header as SQLite takes it: the page geometry, and what SQLite
    // refuses the file for that the file itself tells and was read past.
    struct TakenHeader {
        unsigned pageSize = 0;
        unsigned reserved = 0;
        std::vector<std::string> refusals;
    };
    // The first bytes of page 1 that the header is read with: the file
    // header and the schema's b-tree header.
    static constexpr unsigned HEADER_READ = btree::FILE_HEADER_BYTES + btree::INTERIOR_HEADER;
    // header: page 1's first `read` bytes, the file header at least (the
    // schema's b-tree header may be past a short file's end); logPageSize:
    // that of a log whose frames the image holds, else 0.
    bool takeHeader(const unsigned char *header, unsigned read, uint64_t fileBytes, unsigned logPageSize,
                    TakenHeader &taken, common::Incident &incident);
    // The page size by where the b-tree headers of the file's first pages
    // lie (the header's own among those looked at, whatever its first
    // page's header); 0 where none tells.
    unsigned pageSizeOfPages(uint64_t fileBytes, unsigned headerSize);
    unsigned countPages(const unsigned char *header, unsigned pageSize, uint64_t fileBytes, TakenHeader &taken);
    // Reads up to HEADER_READ bytes of page 1 from the file (walPath empty)
    // or the log into header, read receiving how many; fails on a file
    // header cut short.
    bool readHeader(const std::string &walPath, uint64_t offset, unsigned char *header, unsigned &read,
                    common::Incident &incident);
    // Where each page of the image lies, and which versions it supersedes.
    void placeFrames(const WriteAheadLog &log, uint64_t fileBytes);
    void tellLog(const WriteAheadLog &log, bool sameSize);
    std::shared_ptr<char> loadWithLog(common::Incident &incident);
    // A page's bytes from the log (log given) or the file; bytes past the
    // end read as zeros.
    void readPageAt(std::ifstream *log, uint64_t offset, char *into);
    // A page of the image: the frame of the log that replaces it, or the
    // file's.
    void readImagePage(unsigned pageNumber, std::ifstream &log, char *into);
    void readBytes(uint64_t offset, uint64_t count, char *buffer, const char *function,
                   common::Incident &incident);

    // A version of a page: where its bytes lie in the file or the log,
    // which page it was, the state that wrote it (see PageHistory) and
    // whether it is the image's page.
    struct Version {
        unsigned pageNumber;
        bool inLog;
        uint64_t offset;
        unsigned state;
        bool image;
        // The generation of its frame, or the file (FILE_GROUP).
        unsigned group;
    };
    static constexpr unsigned FILE_GROUP = ~0u;
    // Every version of a page that the file and the log hold, in the order
    // of their states; where a log's frames are read.
    void readHistory(const WriteAheadLog &log, unsigned filePages);
    // The history as the image holds it (lies: by superseded version, where
    // the image holds its bytes).
    void keepHistory(const std::vector<unsigned> &lies);
    // Where each page of the image lies: 0 for the file, else 1 + the
    // frame's index in the log.
    std::vector<uint32_t> frameOfPage_;
    std::vector<uint64_t> logOffsets_; // by frame: where its page lies in the log
    std::vector<Version> superseded_;
    std::vector<Version> history_;
    unsigned imageState_ = 0;
    PageHistory pageHistory_;
    std::string walPath_;
    unsigned logFrames_ = 0;
    common::Incident logIncident_;
    common::Incident logNotShown_;

    std::string dbFilename_;
    unsigned pageSize_ = 0;
    uint16_t reservedSpace_ = 0;
    unsigned pages_ = 0;
    unsigned textEncoding_ = 0;
    common::Incident refusalIncident_;
    std::ifstream file_;
    // The carving threads of one file read its pages through the one stream.
    std::mutex fileAccess_;
    std::shared_ptr<char> data_;
};

std::ostream &operator<<(std::ostream &out, const Database &database);

} // namespace sqlite
} // namespace quelt

#endif
