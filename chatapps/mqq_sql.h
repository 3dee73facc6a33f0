#ifndef LOOMFIX_CHATAPPS_MQQ_SQL_H
#define LOOMFIX_CHATAPPS_MQQ_SQL_H

#include <cstdint>
#include <optional>
#include <string>

namespace quelt {
namespace sqlite {
namespace baseapi {
class ResultSet;
}
} // namespace sqlite
} // namespace quelt

// Helpers of the QQ readers for the account's two databases.
namespace mqq_sql {

// The cell of column in row when it holds that storage class.
std::optional<int64_t> integer_cell(const quelt::sqlite::baseapi::ResultSet &rows, unsigned row, const char *column);
std::optional<double> real_cell(const quelt::sqlite::baseapi::ResultSet &rows, unsigned row, const char *column);
std::optional<std::string> text_cell(const quelt::sqlite::baseapi::ResultSet &rows, unsigned row,
                                     const char *column);

// A table name as an SQL identifier in double quotes.
std::string quoted(const std::string &name);
// Decimal number of a whole text ("-12" included); 0 when it is not one.
int64_t number_of(const std::string &text);
// True when the text is one or more ASCII digits.
bool all_digits(const std::string &text);

// "%Y-%m-%d %H:%M:%S" of |seconds + 8 h| in the computer's zone, as the
// account lists show times; empty when the calendar cannot hold it.
std::string list_time_text(int64_t seconds);
std::string list_time_text(double seconds);

} // namespace mqq_sql

#endif
