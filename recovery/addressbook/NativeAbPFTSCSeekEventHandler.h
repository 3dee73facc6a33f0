#ifndef NATIVEABPFTSCSEEKEVENTHANDLER_H
#define NATIVEABPFTSCSEEKEVENTHANDLER_H

#include "addressbook/AbPersonFullTextSearchContent.h"
#include "carve/SeekEventHandler.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// Turns the records carved on one thread into address-book rows: marks each
// live or deleted by the cells of its page (or by the carver's walk) and
// keeps the live rows and the others with a usable e-mail address or phone
// column.
class NativeAbPFTSCSeekEventHandler : public quelt::sqlite::SeekEventHandler {
public:
    using Row = quelt::sqlite::iab::AbPersonFullTextSearchContent;

    // data: the whole database file, pages of pageSize bytes each; columns:
    // where the carved table keeps each text item.
    // columnCount: the table's columns, of which a deleted record that
    // holds every value whole is a contact whatever its columns hold (0:
    // unknown, none such).
    NativeAbPFTSCSeekEventHandler(const std::shared_ptr<char> &data, uint32_t pageSize, uint32_t usablePageSize,
                                  const quelt::sqlite::iab::AbContentColumns &columns = {}, unsigned columnCount = 0);

    void seekingPage(unsigned pageNumber) override;
    void seekedPage(unsigned pageNumber) override;
    unsigned seekedRecord(std::shared_ptr<quelt::sqlite::Record> &record) override;

    const std::vector<std::shared_ptr<Row>> &getRows() const { return rows_; }
    // Has the carver's walk of the file's b-trees alone tell the live records
    // (Record::isLive): the cell pointers of a free page, or of a page of
    // another table, are stale ones and name no live contact. A live
    // record's offset is still the one its page's cell pointers give.
    void tellLiveByWalk() { liveByWalk_ = true; }

private:
    // Whether a record holds as written: its header as long as its size
    // says, and a whole value of every column.
    bool holdsWhole(const quelt::sqlite::Record &record) const;

    void markDeletedStatus(const quelt::sqlite::Record &record, Row &row) const;

    std::shared_ptr<char> data_;
    uint32_t pageSize_;
    uint32_t usablePageSize_;
    quelt::sqlite::iab::AbContentColumns columns_;
    unsigned columnCount_;
    // Live cells of the current page: the page offset where each cell's
    // record begins (past its payload-size and rowid varints) to the cell's
    // own offset. Matching records by where they begin, found reading the cell
    // forwards, does not depend on the byte in front of the cell, which the
    // backward read of a record's head cannot tell from a varint byte.
    std::map<uint32_t, uint32_t> liveRecordStarts_;
    bool liveByWalk_ = false;
    std::vector<std::shared_ptr<Row>> rows_;
};

#endif
