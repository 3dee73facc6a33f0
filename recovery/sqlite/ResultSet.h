#ifndef QUELT_SQLITE_BASEAPI_RESULTSET_H
#define QUELT_SQLITE_BASEAPI_RESULTSET_H

#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "sqlite/ColValue.h"

namespace quelt {
namespace sqlite {
namespace baseapi {

// The whole result of one query in memory. Lookups of a row, column or name
// that does not exist throw CommonException.
class ResultSet {
public:
    using Row = std::vector<std::shared_ptr<ColValue>>;
    // DISPLAY_AS_TABLE set: print as a table; otherwise one "name: value" line
    // per cell.
    using DisplayFlag = uint32_t;
    static constexpr DisplayFlag DISPLAY_AS_TABLE = 1;

    uint32_t getColsNum() const { return static_cast<uint32_t>(colNames_.size()); }
    uint32_t getRowsNum() const { return static_cast<uint32_t>(rows_.size()); }
    const std::vector<std::string> &getColNamesRef() const { return colNames_; }
    std::string getColName(unsigned colIndex) const;
    const Row &getRowRef(unsigned rowIndex) const;
    std::shared_ptr<ColValue> getValue(unsigned rowIndex, unsigned colIndex) const;
    // The name is matched upper-cased.
    std::shared_ptr<ColValue> getValue(unsigned rowIndex, const std::string &colName) const;
    std::vector<std::shared_ptr<ColValue>> listColValues(unsigned colIndex) const;
    std::vector<std::shared_ptr<ColValue>> listColValues(const std::string &colName) const;
    void clear();

    void display(std::ostream &out, DisplayFlag flag) const;
    void displayColsNum(std::ostream &out) const;
    void displayRow(std::ostream &out, const Row &row, DisplayFlag flag) const;

private:
    friend class SqliteAssistant;

    // The first of several columns with the same upper-cased name keeps it.
    void appendColumn(const std::string &name);
    void appendRow(Row row) { rows_.push_back(std::move(row)); }
    void checkColumn(unsigned colIndex, const char *functionName) const;
    unsigned findColumn(const std::string &colName, const char *functionName) const;

    std::map<std::string, unsigned> colIndex_;
    std::vector<std::string> colNames_;
    std::vector<Row> rows_;
};

} // namespace baseapi
} // namespace sqlite
} // namespace quelt

#endif
