#include "addressbook/NativeAbPFTSCSeekEventHandler.h"

#include "addressbook/AbTextRules.h"
#include "common/Incident.h"
#include "carve/SqliteFacility.h"

using quelt::common::Incident;
using quelt::sqlite::Entity;
using quelt::sqlite::Record;
using quelt::sqlite::RecordSkippedHead;
using quelt::sqlite::SqliteFacility;
using quelt::sqlite::iab::AbTextRules;

NativeAbPFTSCSeekEventHandler::NativeAbPFTSCSeekEventHandler(const std::shared_ptr<char> &data,
                                                             uint32_t pageSize, uint32_t usablePageSize,
                                                             const quelt::sqlite::iab::AbContentColumns &columns,
                                                             unsigned columnCount)
    : data_(data), pageSize_(pageSize), usablePageSize_(usablePageSize), columns_(columns), columnCount_(columnCount)
{
}

bool NativeAbPFTSCSeekEventHandler::holdsWhole(const Record &record) const
{
    if (columnCount_ == 0 || !record.headerHolds() || record.isPartial() || record.getFieldValueNum() < columnCount_)
        return false;
    for (unsigned position = 0; position < record.getFieldValueNum(); ++position) {
        if (record.getFieldValueAt(position).isPartial())
            return false;
    }
    return true;
}

void NativeAbPFTSCSeekEventHandler::seekingPage(unsigned pageNumber)
{
    liveRecordStarts_.clear();
    const char *page = data_.get() + static_cast<size_t>(pageNumber - 1) * pageSize_;
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(page);
    // A page that is no table leaf leaves the map empty: its records count as deleted.
    Incident incident;
    std::vector<unsigned> cells =
        SqliteFacility::parseCellOffsetArrayInBtreeTablePage(page, usablePageSize_, incident);
    for (unsigned cell : cells) {
        long long payloadSize = 0;
        long long rowid = 0;
        unsigned sizeBytes = 0;
        unsigned rowidBytes = 0;
        if (SqliteFacility::decodeVarint(bytes + cell, usablePageSize_ - cell, payloadSize, sizeBytes)
            && SqliteFacility::decodeVarint(bytes + cell + sizeBytes, usablePageSize_ - cell - sizeBytes,
                                            rowid, rowidBytes))
            liveRecordStarts_[cell + sizeBytes + rowidBytes] = cell;
    }
}

void NativeAbPFTSCSeekEventHandler::seekedPage(unsigned)
{
}

unsigned NativeAbPFTSCSeekEventHandler::seekedRecord(std::shared_ptr<Record> &record)
{
    // A live cell's record whose header is not as long as its size says
    // has columns of another layout, or is one SQLite finds corrupt: it
    // decodes into no contact.
    if (record->isLive() && !record->headerHolds())
        return 0;
    std::shared_ptr<Row> row = Row::translate(*record, columns_);
    markDeletedStatus(*record, *row);

    const bool noAddressNorPhone = !row->isValidAndNotNull(Row::C16_EMAIL) && !row->isValidAndNotNull(Row::C15_PHONE);
    bool emailAccepted = false;
    if (row->isValidAndNotNull(Row::C16_EMAIL)) {
        emailAccepted = AbTextRules::isEmailAddress(row->getC16Email());
        if (!emailAccepted)
            row->setNullValue(Row::C16_EMAIL);
    }
    bool phonesAccepted = false;
    if (row->isValidAndNotNull(Row::C15_PHONE)) {
        std::vector<std::string> telnos;
        phonesAccepted = AbTextRules::tidyTelnos(row->getC15Phone(), telnos);
        if (phonesAccepted)
            row->setTidyTelnos(telnos);
    }
    // A carved fragment passes for a contact only with a usable e-mail
    // address or phone column; a person at a live cell is one regardless,
    // and so is a deleted record of neither that holds whole (its header as
    // long as its size says, every value within its bytes): a contact of a
    // name alone. One of a column that reads as neither is a fragment.
    const bool live = row->getDeletedStatus() == Entity::DELETED_STATUS_NORMAL;
    const bool nameAlone = noAddressNorPhone && holdsWhole(*record);
    if (!emailAccepted && !phonesAccepted && !live && !nameAlone)
        return 0;
    rows_.push_back(row);
    return 1;
}

// Normal when the record begins where a live cell's record begins (then
// the cell's own offset is the record's true offset), or when the carver
// reads it as a live cell that the page's pointers do not name. Any other
// record with a known offset is a deleted copy. Told by the walk, only
// the carver's live cells are normal.
void NativeAbPFTSCSeekEventHandler::markDeletedStatus(const Record &record, Row &row) const
{
    if (row.isValid(Row::RECORD_PAGE_OFFSET))
        row.setDeletedStatus(record.isLive() ? Entity::DELETED_STATUS_NORMAL : Entity::DELETED_STATUS_DELETED);
    auto head = record.getRecordSkippedHead();
    if (!head || !head->isValid(RecordSkippedHead::HEADER_SIZE) || (liveByWalk_ && !record.isLive()))
        return;
    auto live = liveRecordStarts_.find(head->getHeaderSizeOffset());
    if (live == liveRecordStarts_.end())
        return;
    row.setDeletedStatus(Entity::DELETED_STATUS_NORMAL);
    row.setRecordPageOffset(live->second);
}
