#include "sqlite/StatementRow.h"

#include <sqlite3.h>

namespace quelt {
namespace sqlite {
namespace baseapi {

namespace {

int typeOf(void *stmt, int column)
{
    return sqlite3_column_type(static_cast<sqlite3_stmt *>(stmt), column);
}

} // namespace

bool StatementRow::isNull(int column) const
{
    return typeOf(stmt_, column) == SQLITE_NULL;
}

bool StatementRow::isInteger(int column) const
{
    return typeOf(stmt_, column) == SQLITE_INTEGER;
}

bool StatementRow::isText(int column) const
{
    return typeOf(stmt_, column) == SQLITE_TEXT;
}

long long StatementRow::integer(int column) const
{
    return sqlite3_column_int64(static_cast<sqlite3_stmt *>(stmt_), column);
}

std::string StatementRow::text(int column) const
{
    // Up to the first zero byte, as every other reader of cells takes texts.
    const unsigned char *text = sqlite3_column_text(static_cast<sqlite3_stmt *>(stmt_), column);
    return text ? reinterpret_cast<const char *>(text) : "";
}

} // namespace baseapi
} // namespace sqlite
} // namespace quelt
