#ifndef QUELT_SQLITE_ISMS_SMSTARGETDBDAO_H
#define QUELT_SQLITE_ISMS_SMSTARGETDBDAO_H

#include "common/Incident.h"
#include "sms/SmsHandle.h"
#include "sms/SmsMessage.h"

#include <memory>
#include <vector>

namespace quelt {
namespace sqlite {
namespace isms {

// The SMS result database: tables ISMS_Handle and ISMS_Message, filled by
// kept INSERT statements (one per table, process-wide, reused from call to
// call), then indexed, counted, deduplicated and given the view
// ISMS_ShortMessage. The handles' message counts and the dates that
// duplicates may share are taken as the messages are inserted here after
// initialize; for a database not initialized here (or whose statements were
// released) postProcess finds them in the tables. One process-wide lock serialises every operation, so
// carving threads may insert concurrently.
class SmsTargetDbDao {
public:
    static void initialize(void *db, common::Incident &incident);
    static void insertSmsHandles(void *db, std::vector<std::shared_ptr<SmsHandle>> &handles,
                                 common::Incident &incident);
    static void insertSmsMessages(void *db, std::vector<std::shared_ptr<SmsMessage>> &messages,
                                  common::Incident &incident);
    static long long insertSmsMessage(void *db, const SmsMessage &message,
                                      common::Incident &incident);
    // Takes out the messages of these row ids, which then count for their
    // handles no more; before postProcess.
    static void deleteSmsMessages(void *db, const std::vector<long long> &rcSmsIds, common::Incident &incident);
    static void postProcess(void *db, common::Incident &incident);
    // Finalizes the kept statements prepared on db; call before closing it.
    static void releaseStatements(void *db);

    // A stored message date as seconds since 2001: values of magnitude 10^11
    // or more are nanoseconds (iOS 11 and later).
    static long long toSeconds(long long date);

private:
    static long long _insertSmsMessage(void *db, const SmsMessage &message,
                                       common::Incident &incident);
};

} // namespace isms
} // namespace sqlite
} // namespace quelt

#endif
