#ifndef QUELT_SQLITE_ISMS_SMSTRANSLATOR_H
#define QUELT_SQLITE_ISMS_SMSTRANSLATOR_H

#include "common/Incident.h"
#include "sqlite/ResultSet.h"
#include "sms/SmsHandle.h"
#include "sms/SmsMessage.h"

#include <memory>
#include <vector>

namespace quelt {
namespace sqlite {
namespace isms {

// Turns the rows of the live queries on a message database into handle and
// message rows, checking every cell's storage class. A result that lacks one
// of the columns read fails before any row is translated; a cell of the wrong
// class ends the translation, keeping the rows before it.
class SmsTranslator {
public:
    static std::vector<std::shared_ptr<SmsHandle>>
    translateResultSetToSmsHandles(const baseapi::ResultSet &result, common::Incident &incident);
    static std::vector<std::shared_ptr<SmsMessage>>
    translateResultSetToSmsMessages(const baseapi::ResultSet &result, common::Incident &incident);
    // The next rows, at most maxRows, of a running live-message query (an
    // sqlite3_stmt* of the message SELECT), stepped one by one; done tells
    // that the query has no row left. A failed step ends the translation
    // like a cell of the wrong class.
    static std::vector<std::shared_ptr<SmsMessage>>
    translateStatementToSmsMessages(void *statement, unsigned maxRows, bool &done,
                                    common::Incident &incident);
};

} // namespace isms
} // namespace sqlite
} // namespace quelt

#endif
