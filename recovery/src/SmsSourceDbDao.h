#ifndef QUELT_SQLITE_ISMS_SMSSOURCEDBDAO_H
#define QUELT_SQLITE_ISMS_SMSSOURCEDBDAO_H

#include "Incident.h"
#include "SmsHandle.h"
#include "SmsMessage.h"

#include <memory>
#include <vector>

namespace quelt {
namespace sqlite {
namespace isms {

// The live reads of a phone's message database.
class SmsSourceDbDao {
public:
    static std::vector<std::shared_ptr<SmsHandle>> selectSmsHandles(void *db,
                                                                    common::Incident &incident);
    static std::vector<std::shared_ptr<SmsMessage>> selectSmsMessages(void *db,
                                                                      common::Incident &incident);
    // At most maxRows messages whose ROWID follows afterRowId, in ROWID
    // order: the live messages one batch at a time.
    static std::vector<std::shared_ptr<SmsMessage>>
    selectSmsMessages(void *db, long long afterRowId, unsigned maxRows, common::Incident &incident);
};

} // namespace isms
} // namespace sqlite
} // namespace quelt

#endif
