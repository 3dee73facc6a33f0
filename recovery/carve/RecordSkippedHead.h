#ifndef QUELT_SQLITE_RECORDSKIPPEDHEAD_H
#define QUELT_SQLITE_RECORDSKIPPEDHEAD_H

#include <cstdint>
#include <memory>
#include <ostream>

namespace quelt {
namespace sqlite {

// The cell fields in front of a record header's second serial type (payload
// size, rowid, header size, first serial type), read backwards from the
// page; a deleted cell loses some of them to its freeblock header.
class RecordSkippedHead {
public:
    static constexpr unsigned RECORD_SIZE = 1;
    static constexpr unsigned ROW_ID = 2;
    static constexpr unsigned HEADER_SIZE = 4;
    static constexpr unsigned FIRST_FIELD_TYPE = 8;

    long long getRecordSize() const { return parts_[0].value; }
    long long getRowId() const { return parts_[1].value; }
    long long getHeaderSize() const { return parts_[2].value; }
    long long getFirstFieldType() const { return parts_[3].value; }
    unsigned getRecordSizeOffset() const { return parts_[0].offset; }
    unsigned getRowIdOffset() const { return parts_[1].offset; }
    unsigned getHeaderSizeOffset() const { return parts_[2].offset; }
    unsigned getFirstFieldTypeOffset() const { return parts_[3].offset; }
    unsigned getMinimalOffset() const { return minimalOffset_; }
    uint8_t getRecordSizeBytes() const { return parts_[0].bytes; }
    uint8_t getRowIdBytes() const { return parts_[1].bytes; }
    uint8_t getHeaderSizeBytes() const { return parts_[2].bytes; }
    uint8_t getFirstFieldTypeBytes() const { return parts_[3].bytes; }

    bool isValid(unsigned mask) const { return (flags_ & mask) == mask; }

    // offset: page offset of the record header's second serial type.
    static std::shared_ptr<RecordSkippedHead> parse(char *page, unsigned offset);
    // The same, into this head.
    void read(const char *page, unsigned offset);
    // Reads the parts in front of the first serial type (read already) again
    // around the header size the record's serial types call for: the varint
    // of the bytes from its own start to headerEnd, which must end where the
    // first serial type begins; the rowid and the payload size are then read
    // backwards from its start. Reading backwards alone takes the last byte
    // of a nine-byte rowid, which may have its top bit set, for a byte of the
    // header size. False, the head unchanged, when the bytes hold no such
    // header size.
    bool readAroundHeaderSize(const char *page, unsigned headerEnd);

    // The carver's settled view of a part: one whose bytes were overwritten,
    // or one read backwards from bytes that were not the cell's own.
    void setPart(unsigned part, long long value, unsigned offset, uint8_t bytes);

private:
    static int slotOf(unsigned part);
    // Reads the parts from `last` down to the payload size, each ending
    // where the one after it begins, the first at end.
    void readBackwards(const unsigned char *page, unsigned end, int last);

    struct Part {
        long long value = 0;
        unsigned offset = 0;
        uint8_t bytes = 0;
    };

    // Parts in cell order: record size, rowid, header size, first field type.
    Part parts_[4];
    unsigned minimalOffset_ = 0;
    unsigned flags_ = 0;
};

std::ostream &operator<<(std::ostream &out, const RecordSkippedHead &head);

} // namespace sqlite
} // namespace quelt

#endif
