#include "RecordSkippedHead.h"

#include "SqliteFacility.h"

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
    return head;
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
