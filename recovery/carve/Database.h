#ifndef QUELT_SQLITE_DATABASE_H
#define QUELT_SQLITE_DATABASE_H

#include "common/Incident.h"

#include <cstdint>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>

namespace quelt {
namespace sqlite {

// A read-only view of one SQLite database file: the validated header's page
// geometry, page reads and the whole file loaded into one buffer.
class Database {
public:
    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    void open(const std::string &path, common::Incident &incident);
    // Throws CommonException on failure.
    void open(const std::string &path);
    // Also drops this object's hold on the image loaded by getData; holders
    // of the image keep it.
    void close();
    bool isOpen() const { return file_.is_open(); }

    std::string getDbFilename() const { return dbFilename_; }
    unsigned getPageSize() const { return pageSize_; }
    uint16_t getReservedSpacePerPage() const { return reservedSpace_; }
    // The pages read: the header's database size where SQLite takes it (not
    // 0, and its change counter equal to its version-valid-for number),
    // else as many whole pages as the file holds; never more than that.
    unsigned getPages() const { return pages_; }
    // A failure when the header's valid database size is larger than the
    // file, which SQLite refuses to read: the file's pages were taken
    // instead. A success otherwise.
    const common::Incident &getSizeIncident() const { return sizeIncident_; }
    unsigned getTextEncoding() const { return textEncoding_; }

    void readPage(unsigned pageNumber, char *buffer, common::Incident &incident);
    void readPages(unsigned pageNumberStart, unsigned readPageNum, char *buffer,
                   common::Incident &incident);
    std::shared_ptr<char> getData(common::Incident &incident);

private:
    // pages: the page count found for the file's bytes.
    bool validateHeader(const unsigned char *header, uint64_t fileBytes, unsigned &pages,
                        common::Incident &incident);
    unsigned countPages(const unsigned char *header, unsigned pageSize, uint64_t fileBytes);
    void readBytes(uint64_t offset, uint64_t count, char *buffer, const char *function,
                   common::Incident &incident);

    std::string dbFilename_;
    unsigned pageSize_ = 0;
    uint16_t reservedSpace_ = 0;
    unsigned pages_ = 0;
    unsigned textEncoding_ = 0;
    common::Incident sizeIncident_;
    std::ifstream file_;
    std::shared_ptr<char> data_;
};

std::ostream &operator<<(std::ostream &out, const Database &database);

} // namespace sqlite
} // namespace quelt

#endif
