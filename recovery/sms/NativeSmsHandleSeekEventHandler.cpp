#include "sms/NativeSmsHandleSeekEventHandler.h"

using quelt::sqlite::RecordSkippedHead;

namespace {

// Whether the cell head in front of the record is the row's own: a deleted
// cell's first four bytes become a freeblock header, and read backwards they
// give a made-up ROWID (often 0, the id of messages without a handle). A
// genuine head holds the ROWID column as NULL (serial type 0), a header of
// at least two bytes inside the payload, and a ROWID other than 0 (one of
// either sign: SQLite takes negative ones).
bool hasGenuineRowid(const quelt::sqlite::Record &record)
{
    auto head = record.getRecordSkippedHead();
    const unsigned all = RecordSkippedHead::RECORD_SIZE | RecordSkippedHead::ROW_ID |
                         RecordSkippedHead::HEADER_SIZE | RecordSkippedHead::FIRST_FIELD_TYPE;
    return head && head->isValid(all) && head->getFirstFieldType() == 0 &&
           head->getHeaderSize() > 1 && head->getRecordSize() > head->getHeaderSize() &&
           head->getRowId() != 0;
}

} // namespace

unsigned NativeSmsHandleSeekEventHandler::seekedRecord(std::shared_ptr<quelt::sqlite::Record> &record)
{
    // Handle 0 stands for none: a live cell of ROWID 0 is a damaged one.
    if (record->isLive() && quelt::sqlite::liveRowid(*record) == 0)
        return 0;
    if (ownLive_.take(*record, quelt::sqlite::isms::SmsHandle::translate))
        return 0;
    // The translated handle's id is the head's ROWID.
    if (!hasGenuineRowid(*record) ||
        liveHandleIds_.count(record->getRecordSkippedHead()->getRowId()) != 0)
        return 0;
    handles_.push_back(quelt::sqlite::isms::SmsHandle::translate(*record));
    return 1;
}
