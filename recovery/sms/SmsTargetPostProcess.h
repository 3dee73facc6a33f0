#ifndef QUELT_SQLITE_ISMS_SMSTARGETPOSTPROCESS_H
#define QUELT_SQLITE_ISMS_SMSTARGETPOSTPROCESS_H

#include "common/Incident.h"
#include "sms/SmsInsertedMessages.h"

namespace quelt {
namespace sqlite {
namespace isms {

// The SMS result database made ready to read once every row is in: the
// indexes the statements after them use, each handle's message counts, the
// duplicate messages removed, the messages linked to their group chats and
// the view ISMS_ShortMessage created. Used under SmsTargetDbDao's lock.
class SmsTargetPostProcess {
public:
    // Takes the counts and shared dates from inserted where it kept db's
    // rows, and finds them in the tables otherwise.
    static void run(void *db, InsertedMessages &inserted, common::Incident &incident);
};

} // namespace isms
} // namespace sqlite
} // namespace quelt

#endif
