#ifndef QUELT_SQLITE_RECORD_H
#define QUELT_SQLITE_RECORD_H

#include "carve/FieldValue.h"
#include "carve/RecordSkippedHead.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace quelt {
namespace sqlite {

// One carved row: its values by column index and by column name (ASCII case
// ignored), its page number and its skipped head. Copies share the values.
class Record {
public:
    Record() = default;
    // Copies share the values and the head, not the storage kept for reuse.
    Record(const Record &other);
    Record &operator=(const Record &other);

    // An index or a name already present keeps its first value.
    void add(const std::shared_ptr<FieldValue> &value);
    void clear();

    unsigned getFieldValueNum() const { return static_cast<unsigned>(byIndex_.size()); }
    std::vector<unsigned> getAllFieldIndexes() const;
    std::vector<std::string> getAllFieldNames() const;
    std::shared_ptr<FieldValue> getFieldValueByFieldIndex(unsigned fieldIndex) const;
    std::shared_ptr<FieldValue> getFieldValueByFieldName(const std::string &fieldName) const;
    // The position-th value by ascending field index, position below
    // getFieldValueNum(): no copy of the pointer, for loops over every value.
    const FieldValue &getFieldValueAt(unsigned position) const { return *added_[byIndex_[position]]; }

    void setPageNumber(unsigned pageNumber) { pageNumber_ = pageNumber; }
    unsigned getPageNumber() const { return pageNumber_; }
    void setRecordSkippedHead(const std::shared_ptr<RecordSkippedHead> &head) { head_ = head; }
    std::shared_ptr<RecordSkippedHead> getRecordSkippedHead() const { return head_; }

    // Whether the record lies at a live cell of its page; any other carved
    // record is a deleted one.
    void setLive(bool live) { live_ = live; }
    bool isLive() const { return live_; }
    // Whether the record lies at a cell that its page's own header names:
    // a row of the page in the state that wrote it, live there or not
    // (free space keeps rows of the tables the page held before).
    void setAtCell(bool atCell) { atCell_ = atCell; }
    bool atCell() const { return atCell_; }
    // Whether the record's header is as long as the header size in front of
    // it says: else SQLite finds its cell corrupt and reads no row there.
    void setHeaderHolds(bool holds) { headerHolds_ = holds; }
    bool headerHolds() const { return headerHolds_; }

    // Whether a newer cell took part of the record's bytes: the values it
    // covered are NULL and marked partial.
    void setPartial(bool partial) { partial_ = partial; }
    bool isPartial() const { return partial_; }

    // Storage for the carver, which refills one record at every offset: a
    // value or a head that no copy of the record still holds is reused, so
    // that only the records a handler keeps cost an allocation. spareValue
    // gives a value to fill, addSpare adds it once it is filled.
    FieldValue &spareValue(unsigned fieldIndex);
    void addSpare(unsigned fieldIndex);
    RecordSkippedHead &reusableHead();

private:
    // Values in the order they were added; byIndex_ holds positions in it,
    // ascending by field index, one per distinct index. A name lookup takes
    // the first added value of that name, so no upper-cased copy of every
    // name is made while carving.
    unsigned pageNumber_ = 0;
    std::shared_ptr<RecordSkippedHead> head_;
    std::vector<std::shared_ptr<FieldValue>> added_;
    std::vector<unsigned> byIndex_;
    bool live_ = false;
    bool atCell_ = false;
    bool partial_ = false;
    bool headerHolds_ = true;
    // Values and the head of earlier offsets, by field index, for reuse.
    std::vector<std::shared_ptr<FieldValue>> spare_;
    std::shared_ptr<RecordSkippedHead> spareHead_;
};

std::ostream &operator<<(std::ostream &out, const Record &record);

} // namespace sqlite
} // namespace quelt

#endif
