#ifndef QUELT_SQLITE_ISMS_SMSKEPTINSERTS_H
#define QUELT_SQLITE_ISMS_SMSKEPTINSERTS_H

#include "common/Incident.h"
#include "sms/SmsHandle.h"
#include "sms/SmsMessage.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace quelt {
namespace sqlite {
namespace isms {

// The INSERT statements of the SMS result database's handles and messages,
// each prepared on its connection when first used and kept from call to
// call (process-wide: one for a handle, one for a message and one for a run
// of messages), and the binding of a row's values to their parameters. A
// statement prepared on another connection is prepared anew. Used under
// SmsTargetDbDao's lock.
class SmsKeptInserts {
public:
    // Messages that one multi-row INSERT takes: a million rows go in with far
    // fewer statement runs (each of which also updates the AUTOINCREMENT count).
    static constexpr size_t MESSAGES_PER_INSERT = 32;

    // Each inserts one row and returns its row id, or 0 on failure.
    static long long insertHandle(void *db, const SmsHandle &handle, common::Incident &incident);
    static long long insertMessage(void *db, const SmsMessage &message, common::Incident &incident);
    // Inserts the MESSAGES_PER_INSERT messages from first on with one
    // statement; returns the row id of the last of them (AUTOINCREMENT
    // numbers the rows of one statement one after another), or 0 on
    // failure, which leaves nothing of the run behind.
    static long long insertMessageRun(void *db, const std::vector<std::shared_ptr<SmsMessage>> &messages,
                                      size_t first, common::Incident &incident);
    // Finalizes the statements prepared on db.
    static void release(void *db);
};

} // namespace isms
} // namespace sqlite
} // namespace quelt

#endif
