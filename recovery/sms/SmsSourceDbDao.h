#ifndef QUELT_SQLITE_ISMS_SMSSOURCEDBDAO_H
#define QUELT_SQLITE_ISMS_SMSSOURCEDBDAO_H

#include "common/Incident.h"
#include "sms/SmsHandle.h"
#include "sms/SmsMessage.h"

#include <functional>
#include <memory>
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
// nothing ended it. A message row that SQLite reads of a zeroed cell pointer
// (ROWID 0, nothing in it) is no message: no read gives it.
class SmsSourceDbDao {
public:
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
    // The date and read date of every message the live read gives, as the
    // carver reads them (a cell that holds no integer as 0), sorted: read in
    // one pass of two columns, long before the live messages themselves are
    // all read.
    static std::vector<std::pair<long long, long long>> selectSmsMessageDates(void *db,
                                                                              common::Incident &incident);
};

} // namespace isms
} // namespace sqlite
} // namespace quelt

#endif
