#include "mqq_sql.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "sqlite/ColValue.h"
#include "sqlite/ResultSet.h"

using quelt::sqlite::baseapi::ColValue;
using quelt::sqlite::baseapi::ResultSet;

namespace mqq_sql {

namespace {
const int64_t UTC_PLUS_8 = 28800;
const double MAX_SECONDS = 253402300800.0; // 10000-01-01 00:00:00 UTC

std::shared_ptr<ColValue> cell(const ResultSet &rows, unsigned row, const char *column)
{
    return rows.getValue(row, column);
}
} // namespace

std::optional<int64_t> integer_cell(const ResultSet &rows, unsigned row, const char *column)
{
    const auto value = cell(rows, row, column);
    if (!value || !value->isInteger())
        return std::nullopt;
    return value->getIntegerValue();
}

std::optional<double> real_cell(const ResultSet &rows, unsigned row, const char *column)
{
    const auto value = cell(rows, row, column);
    if (!value || !value->isReal())
        return std::nullopt;
    return value->getRealValue();
}

std::optional<std::string> text_cell(const ResultSet &rows, unsigned row, const char *column)
{
    const auto value = cell(rows, row, column);
    if (!value || !value->isText())
        return std::nullopt;
    return value->getTextValue();
}

std::string quoted(const std::string &name)
{
    std::string out = "\"";
    for (const char c : name) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

int64_t number_of(const std::string &text)
{
    if (text.empty())
        return 0;
    char *end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0')
        return 0;
    return value;
}

bool all_digits(const std::string &text)
{
    if (text.empty())
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

std::string list_time_text(double seconds)
{
    const double shifted = std::fabs(seconds + UTC_PLUS_8);
    if (!(shifted < MAX_SECONDS))
        return "";
    const time_t whole = static_cast<time_t>(shifted);
    struct tm local;
    char text[100] = "";
    if (localtime_r(&whole, &local))
        std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::string list_time_text(int64_t seconds)
{
    return list_time_text(static_cast<double>(seconds));
}

} // namespace mqq_sql
