#include "carve/RecordSkippedHead.h"

#include "carve/SqliteFacility.h"

namespace quelt {
namespace sqlite {

namespace {

// Decodes the varint whose last byte lies just before position end of the
// page; fails when there is none or it is malformed. Never reads below byte 0.
bool readVarintBackwards(const unsigned char *page, unsigned end, long long &value, unsigned &start)
{
    if (end == 0)
        return false;
    start = end - 1;
    while (end - start < 9 && start > 0 && (page[start - 1] & 0x80) != 0)
        --start;
    if ((page[end - 1] & 0x80) != 0 && end - start != 9)
        return false;
    unsigned consumed = 0;
    return SqliteFacility::decodeVarint(page + start, end - start, value, consumed);
}

} // namespace

std::shared_ptr<RecordSkippedHead> RecordSkippedHead::parse(char *page, unsigned offset)
{
    auto head = std::make_shared<RecordSkippedHead>();
    head->read(page, offset);
    return head;
}

void RecordSkippedHead::read(const char *page, unsigned offset)
{
    *this = RecordSkippedHead();
    minimalOffset_ = offset;
    readBackwards(reinterpret_cast<const unsigned char *>(page), offset, 3);
}

void RecordSkippedHead::readBackwards(const unsigned char *page, unsigned end, int last)
{
    // Backwards: first field type, header size, rowid, record size.
    for (int part = last; part >= 0; --part) {
        long long value = 0;
        unsigned start = 0;
        if (!readVarintBackwards(page, end, value, start)) {
            if (part == 3)
                minimalOffset_ = 0;
            break;
        }
        Part &p = parts_[part];
        p.value = value;
        p.offset = start;
        p.bytes = static_cast<uint8_t>(end - start);
        flags_ |= 1u << part;
        minimalOffset_ = start;
        end = start;
    }
}

bool RecordSkippedHead::readAroundHeaderSize(const char *page, unsigned headerEnd)
{
    const unsigned LONGEST_VARINT = 9;
    if (!isValid(FIRST_FIELD_TYPE) || headerEnd < parts_[3].offset + parts_[3].bytes)
        return false;
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(page);
    const Part first = parts_[3];
    for (unsigned length = 1; length <= LONGEST_VARINT && length <= first.offset; ++length) {
        const unsigned at = first.offset - length;
        const unsigned long long size = headerEnd - at;
        long long stored = 0;
        unsigned consumed = 0;
        if (SqliteFacility::varintLength(size) != length
            || !SqliteFacility::decodeVarint(bytes + at, length, stored, consumed) || consumed != length
            || static_cast<unsigned long long>(stored) != size)
            continue;
        *this = RecordSkippedHead();
        parts_[3] = first;
        parts_[2] = {stored, at, static_cast<uint8_t>(length)};
        flags_ = FIRST_FIELD_TYPE | HEADER_SIZE;
        minimalOffset_ = at;
        readBackwards(bytes, at, 1);
        return true;
    }
    return false;
}

int RecordSkippedHead::slotOf(unsigned part)
{
    switch (part) {
    case RECORD_SIZE: return 0;
    case ROW_ID: return 1;
    case HEADER_SIZE: return 2;
    default: return 3;
    }
}

void RecordSkippedHead::setPart(unsigned part, long long value, unsigned offset, uint8_t bytes)
{
    Part &p = parts_[slotOf(part)];
    p.value = value;
    p.offset = offset;
    p.bytes = bytes;
    flags_ |= part;
    // The lowest valid part, which a part read from bytes before the cell
    // may no longer be.
    for (int slot = 0; slot < 4; ++slot) {
        if ((flags_ & (1u << slot)) != 0) {
            minimalOffset_ = parts_[slot].offset;
            break;
        }
    }
}

std::ostream &operator<<(std::ostream &out, const RecordSkippedHead &head)
{
    out << "Minimal Offset: " << head.getMinimalOffset() << std::endl;
    if (head.isValid(RecordSkippedHead::RECORD_SIZE)) {
        out << "RecordSize: " << head.getRecordSize() << std::endl;
        out << "RecordSize Offset: " << head.getRecordSizeOffset() << std::endl;
        out << "RecordSize Bytes: " << unsigned(head.getRecordSizeBytes()) << std::endl;
    }
    if (head.isValid(RecordSkippedHead::ROW_ID)) {
        out << "rowId: " << head.getRowId() << std::endl;
        out << "rowId Offset: " << head.getRowIdOffset() << std::endl;
        out << "rowId Bytes: " << unsigned(head.getRowIdBytes()) << std::endl;
    }
    if (head.isValid(RecordSkippedHead::HEADER_SIZE)) {
        out << "HeaderSize: " << head.getHeaderSize() << std::endl;
        out << "HeaderSize Offset: " << head.getHeaderSizeOffset() << std::endl;
        out << "HeaderSize Bytes: " << unsigned(head.getHeaderSizeBytes()) << std::endl;
    }
    if (head.isValid(RecordSkippedHead::FIRST_FIELD_TYPE)) {
        out << "FirstFieldType: " << head.getFirstFieldType() << std::endl;
        out << "FirstFieldType Offset: " << head.getFirstFieldTypeOffset() << std::endl;
        out << "FirstFieldType Bytes: " << unsigned(head.getFirstFieldTypeBytes()) << std::endl;
    }
    return out;
}

} // namespace sqlite
} // namespace quelt
