#include "sqlite/ResultSet.h"

#include "common/CommonException.h"
#include "common/Incident.h"
#include "common/StringFacility.h"

namespace quelt {
namespace sqlite {
namespace baseapi {

using common::CommonException;

namespace {
const char *const SOURCE = "src/ResultSet";

std::string upperCased(std::string name)
{
    common::StringFacility::toUpper(name);
    return name;
}

[[noreturn]] void raise(const std::string &message, const char *functionName, uint32_t line)
{
    throw CommonException(common::Incident::FAIL_GENERAL, message, SOURCE, functionName, line);
}
} // namespace

void ResultSet::appendColumn(const std::string &name)
{
    colIndex_.emplace(upperCased(name), getColsNum());
    colNames_.push_back(name);
}

void ResultSet::checkColumn(unsigned colIndex, const char *functionName) const
{
    if (colIndex >= colNames_.size())
        raise("colIndex[" + std::to_string(colIndex) + "] overflow[" + std::to_string(colNames_.size()) + "]!",
              functionName, __LINE__);
}

unsigned ResultSet::findColumn(const std::string &colName, const char *functionName) const
{
    auto found = colIndex_.find(upperCased(colName));
    if (found == colIndex_.end())
        raise("colName[" + colName + "] not exist!", functionName, __LINE__);
    return found->second;
}

std::string ResultSet::getColName(unsigned colIndex) const
{
    checkColumn(colIndex, "getColName");
    return colNames_[colIndex];
}

const ResultSet::Row &ResultSet::getRowRef(unsigned rowIndex) const
{
    if (rowIndex >= rows_.size())
        raise("rowIndex[" + std::to_string(rowIndex) + "] overflow[" + std::to_string(rows_.size()) + "]!",
              "getRowRef", __LINE__);
    return rows_[rowIndex];
}

std::shared_ptr<ColValue> ResultSet::getValue(unsigned rowIndex, unsigned colIndex) const
{
    const Row &row = getRowRef(rowIndex);
    checkColumn(colIndex, "getValue");
    return row[colIndex];
}

std::shared_ptr<ColValue> ResultSet::getValue(unsigned rowIndex, const std::string &colName) const
{
    return getValue(rowIndex, findColumn(colName, "getValue"));
}

std::vector<std::shared_ptr<ColValue>> ResultSet::listColValues(unsigned colIndex) const
{
    checkColumn(colIndex, "listColValues");
    std::vector<std::shared_ptr<ColValue>> values;
    values.reserve(rows_.size());
    for (const Row &row : rows_)
        values.push_back(row[colIndex]);
    return values;
}

std::vector<std::shared_ptr<ColValue>> ResultSet::listColValues(const std::string &colName) const
{
    return listColValues(findColumn(colName, "listColValues"));
}

void ResultSet::clear()
{
    colIndex_.clear();
    colNames_.clear();
    rows_.clear();
}

void ResultSet::display(std::ostream &out, DisplayFlag flag) const
{
    if (flag & DISPLAY_AS_TABLE)
        displayColsNum(out);
    for (const Row &row : rows_)
        displayRow(out, row, flag);
}

void ResultSet::displayColsNum(std::ostream &out) const
{
    for (size_t i = 0; i < colNames_.size(); ++i)
        out << (i ? "\t" : "") << colNames_[i];
    out << std::endl;
}

void ResultSet::displayRow(std::ostream &out, const Row &row, DisplayFlag flag) const
{
    if (flag & DISPLAY_AS_TABLE) {
        for (size_t i = 0; i < row.size(); ++i)
            out << (i ? "\t" : "") << *row[i];
        out << std::endl;
        return;
    }
    for (size_t i = 0; i < row.size() && i < colNames_.size(); ++i)
        out << colNames_[i] << ": " << *row[i] << std::endl;
    out << std::endl;
}

} // namespace baseapi
} // namespace sqlite
} // namespace quelt
