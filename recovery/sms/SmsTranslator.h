#ifndef QUELT_SQLITE_ISMS_SMSTRANSLATOR_H
#define QUELT_SQLITE_ISMS_SMSTRANSLATOR_H

#include "common/Incident.h"
#include "sms/SmsHandle.h"
#include "sms/SmsMessage.h"

#include <memory>
#include <vector>

namespace quelt {
namespace sqlite {
namespace isms {

// Turns the rows of the live queries on a message database into handle and
// message rows, checking every cell's storage class. A query that lacks one
// of the columns read fails before any row is translated. A cell of another
// class than its column's is read as SQLite converts it (sqlite3_column_text,
// sqlite3_column_int64), as every reader of the table through SQLite sees it:
// a damaged cell costs its row nothing else.
class SmsTranslator {
public:
    // The next rows, at most maxRows, of a running live query (an
    // sqlite3_stmt* of the handle or the message SELECT), stepped one by one;
    // done tells that the query has no row left. A failed step ends the rows
    // with its failure in incident. The first cell of another class is kept
    // in mismatch, unless mismatch already holds one.
    static std::vector<std::shared_ptr<SmsHandle>>
    translateStatementToSmsHandles(void *statement, unsigned maxRows, bool &done, common::Incident &mismatch,
                                   common::Incident &incident);
    static std::vector<std::shared_ptr<SmsMessage>>
    translateStatementToSmsMessages(void *statement, unsigned maxRows, bool &done, common::Incident &mismatch,
                                    common::Incident &incident);
};

} // namespace isms
} // namespace sqlite
} // namespace quelt

#endif
