#ifndef QUELT_SQLITE_ISMS_SMSSOURCEDBDAO_H
#define QUELT_SQLITE_ISMS_SMSSOURCEDBDAO_H

#include "common/Incident.h"
#include "carve/LiveReadRows.h"
#include "sms/SmsHandle.h"
#include "sms/SmsMessage.h"
#include "sqlite/StatementRow.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quelt {
namespace sqlite {
namespace isms {

// The live reads of a phone's message database. A read is under way once
// its query is prepared; a failure after that (a damaged page, a column of
// another name) ends it and keeps what it read: the rows before the failure
// are returned, or handed over, with it. underWay tells whether the read got
// that far. A cell of another class than its column's is read as SQLite
// converts it and the read goes on; the first such cell is its failure, when
// nothing ended it. The reads of the message table give every row SQLite
// gives, in its order, so that the walk of the file's b-trees can place
// them; holdsMessage tells the rows that are messages.
class SmsSourceDbDao {
public:
    // What the live read of the message table gives for the copy check, row
    // by row in the order read: ROWIDs, whether each row holds a message,
    // and dates.
    struct MessageDates {
        LiveReadRows rows;
        // By row: the date and the read date as the carver reads them (a
        // cell that holds no integer as 0).
        std::vector<std::pair<long long, long long>> dates;
    };

    static std::vector<std::shared_ptr<SmsHandle>> selectSmsHandles(void *db, bool &underWay,
                                                                    common::Incident &incident);
    static std::vector<std::shared_ptr<SmsMessage>> selectSmsMessages(void *db, bool &underWay,
                                                                      common::Incident &incident);
    // Hands over a batch of messages and tells whether to go on.
    using MessageBatchTaker = std::function<bool(std::vector<std::shared_ptr<SmsMessage>> &)>;
    // Every live message, in batches of at most batchRows, as one pass of
    // a single query returns them: the whole live history is never held at
    // once, and the pass ends whatever order the rows come in. A failure ends
    // the pass once the batch it cut short is handed over.
    static void selectSmsMessagesInBatches(void *db, unsigned batchRows,
                                           const MessageBatchTaker &take, bool &underWay,
                                           common::Incident &incident);
    // Read in one pass of few columns, long before the live messages
    // themselves are all read.
    static MessageDates selectSmsMessageDates(void *db, common::Incident &incident);
    // The rows of a table as an index of it holds them, the first (by name)
    // that holds the columns given: SQLite reads that index alone, not the
    // table's b-tree, and hands take each entry's rowid and those columns,
    // in that order, up to a failure. A damaged page of the table loses rows
    // whose bytes the index still holds. index receives the index's name;
    // false where the table has none such.
    static bool readIndexedRows(void *db, const std::string &table, const std::vector<std::string> &columns,
                                const std::function<bool(const baseapi::StatementRow &)> &take, std::string &index,
                                common::Incident &incident);
    // The handles of the rowids given that the index of their ids and
    // services holds, as readIndexedRows reads them: live rows, without a
    // country. index receives the index's name.
    static std::vector<std::shared_ptr<SmsHandle>> selectIndexedSmsHandles(void *db,
                                                                           const std::unordered_set<long long> &rowids,
                                                                           std::string &index);
    // Whether a row of the message table's live read is a message. A leaf
    // whose cell pointers were zeroed reads, in SQLite, as rows of ROWID 0
    // whose record holds no value: each column gives NULL, or its declared
    // default (0 for the handle and the flags), and no error. A phone
    // numbers its messages from 1, and such a row has nothing to show.
    static bool holdsMessage(const SmsMessage &message);
};

} // namespace isms
} // namespace sqlite
} // namespace quelt

#endif
