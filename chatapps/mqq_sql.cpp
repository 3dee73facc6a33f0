#include "mqq_sql.h"

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "common/TimeText.h"
#include "sqlite/ColValue.h"
#include "sqlite/ResultSet.h"

using quelt::sqlite::baseapi::ColValue;
using quelt::sqlite::baseapi::ResultSet;

namespace mqq_sql {

namespace {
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
    using quelt::common::TimeText;
    return TimeText::ofMagnitude(seconds + TimeText::DISPLAY_OFFSET, TimeText::LOCAL);
}

std::string list_time_text(int64_t seconds)
{
    return list_time_text(static_cast<double>(seconds));
}

} // namespace mqq_sql
