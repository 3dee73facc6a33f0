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
    RecordSkippedHead *head = this;
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(page);
    head->minimalOffset_ = offset;
    unsigned end = offset;
    // Backwards: first field type, header size, rowid, record size.
    for (int part = 3; part >= 0; --part) {
        long long value = 0;
        unsigned start = 0;
        if (!readVarintBackwards(bytes, end, value, start)) {
            if (part == 3)
                head->minimalOffset_ = 0;
            break;
        }
        Part &p = head->parts_[part];
        p.value = value;
        p.offset = start;
        p.bytes = static_cast<uint8_t>(end - start);
        head->flags_ |= 1u << part;
        head->minimalOffset_ = start;
        end = start;
    }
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
