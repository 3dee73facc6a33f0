#ifndef QUELT_SQLITE_PLACEDREAD_H
#define QUELT_SQLITE_PLACEDREAD_H

#include "carve/LiveReadRows.h"
#include "carve/PageMap.h"
#include "carve/Record.h"

#include <string>
#include <utility>
#include <vector>

namespace quelt {
namespace sqlite {

// One table's live read held against the walk of the file's b-trees that
// a carving makes. SQLite's read trusts every header and child pointer: a
// pointer that names a page of another table or a free page gives that
// page's rows as the table's, and the table's own pages that it no longer
// reaches, or that lie past a failure, are missed. The walk places each
// row the read gave: those of pages not the table's own are left out, and
// the live rows the carver reads on the table's own pages that the read did
// not give are added. Only a read that strays or failed needs those rows;
// a read that does neither is taken as it is.
class PlacedRead {
public:
    explicit PlacedRead(std::string table) : table_(std::move(table)) {}

    const std::string &table() const { return table_; }
    // The rows read, in the order read.
    LiveReadRows &rows() { return rows_; }
    const LiveReadRows &rows() const { return rows_; }
    // The read ended in an error once it was under way.
    void markFailed() { failed_ = true; }
    bool failed() const { return failed_; }
    // Takes the walk's read of the table: position is the table's among the
    // names the walk tells of. The walk must outlive the placed read.
    void place(const PageMap::TableWalk &walk, int position);
    // Whether the live rows of the table's own pages are wanted to mend the
    // read with: it strays or failed, and the walk tells its pages.
    bool wantsOwnLiveRows() const;
    // What the walk tells of SQLite's read; a read not placed is taken as
    // it is.
    const TableRead &tableRead() const;
    // The walk's table of each page, and this table's place in it; null
    // while not placed.
    const std::vector<int> *tableOfPage() const { return walk_ ? &walk_->tableOfPage : nullptr; }
    int position() const { return position_; }

    // ownLive: page and rowid of each live row the carver reads on the
    // table's own pages.
    LiveReadRows::Mend mend(const std::vector<std::pair<unsigned, long long>> &ownLive) const
    {
        return rows_.mend(tableRead(), ownLive);
    }
    // How a mend departs from SQLite's read, each departure naming the
    // table; empty for none. A read taken as it is departs from it only by
    // the rows that repeat a rowid (an empty mend).
    std::vector<std::string> departures(const LiveReadRows::Mend &mend) const;
    void clear();

private:
    std::string table_;
    LiveReadRows rows_;
    bool failed_ = false;
    const PageMap::TableWalk *walk_ = nullptr;
    int position_ = PageMap::NO_TABLE;
};

// The rowid of a record at a live cell, as its cell gives it (0 where the
// cell's head was not read).
inline long long liveRowid(const Record &record)
{
    const auto head = record.getRecordSkippedHead();
    return head && head->isValid(RecordSkippedHead::ROW_ID) ? head->getRowId() : 0;
}

// The live rows a carving reads on one table's own pages, kept apart from
// the records it carves otherwise once the table's live read wants them
// (PlacedRead::wantsOwnLiveRows): each row with its page and rowid. One for
// each carving thread.
template <class Row>
class OwnLiveRows {
public:
    // From now on takes the live records of the pages the walk gives the
    // read's table; the read must stay placed meanwhile.
    void keepFrom(const PlacedRead &read)
    {
        tableOfPage_ = read.tableOfPage();
        table_ = read.position();
    }
    // Keeps the row translate(record) gives of a live record on the table's
    // own pages, read as SQLite reads its cell; false, keeping nothing, for
    // any other record.
    template <class Translate>
    bool take(const Record &record, Translate translate)
    {
        const unsigned page = record.getPageNumber();
        if (!tableOfPage_ || !record.isLive() || !record.headerHolds() || page >= tableOfPage_->size()
            || (*tableOfPage_)[page] != table_)
            return false;
        places_.push_back({page, liveRowid(record)});
        rows_.push_back(translate(record));
        return true;
    }
    // Moves the rows of other threads' in after these.
    void gather(OwnLiveRows &other)
    {
        places_.insert(places_.end(), other.places_.begin(), other.places_.end());
        for (Row &row : other.rows_)
            rows_.push_back(std::move(row));
        other = OwnLiveRows();
    }
    // In the order taken.
    const std::vector<std::pair<unsigned, long long>> &places() const { return places_; }
    std::vector<Row> &rows() { return rows_; }

private:
    const std::vector<int> *tableOfPage_ = nullptr;
    int table_ = PageMap::NO_TABLE;
    std::vector<std::pair<unsigned, long long>> places_;
    std::vector<Row> rows_;
};

// A table's live read and its rows, one for each row read, kept or not, in
// the order read.
template <class Row>
class PlacedRows {
public:
    explicit PlacedRows(std::string table) : read_(std::move(table)) {}

    void add(long long rowid, bool kept, Row row)
    {
        read_.rows().add(rowid, kept);
        rows_.push_back(std::move(row));
    }
    PlacedRead &read() { return read_; }
    const PlacedRead &read() const { return read_; }
    const std::vector<Row> &rows() const { return rows_; }
    std::vector<Row> &rows() { return rows_; }
    // Once mended: adds a row of the table that neither its read nor its
    // own pages give, where another structure of the file (an index of the
    // table) holds it.
    void addHeldElsewhere(Row row) { rows_.push_back(std::move(row)); }

    // Leaves in the rows the kept ones that lie on the table's own pages,
    // and, where the read wants them, adds the live rows of those pages that
    // it missed (own: from every carving thread). Returns the departures
    // from SQLite's read.
    std::vector<std::string> mend(OwnLiveRows<Row> &own)
    {
        if (!read_.wantsOwnLiveRows()) {
            read_.rows().keepOnOwnPages(read_.tableRead(), rows_);
            return read_.departures({});
        }
        const LiveReadRows::Mend mend = read_.mend(own.places());
        read_.rows().keepRows(mend.offKept, rows_);
        for (size_t missed : mend.missed)
            rows_.push_back(std::move(own.rows()[missed]));
        return read_.departures(mend);
    }

private:
    PlacedRead read_;
    std::vector<Row> rows_;
};

} // namespace sqlite
} // namespace quelt

#endif
