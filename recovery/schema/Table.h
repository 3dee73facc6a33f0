#ifndef QUELT_SQLITE_SCHEMA_TABLE_H
#define QUELT_SQLITE_SCHEMA_TABLE_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "schema/Field.h"
#include "common/Incident.h"

namespace quelt {
namespace sqlite {
namespace schema {

class DdlScanner;

// The schema of one table: its name and its columns in record order.
class Table {
public:
    Table() = default;
    explicit Table(const std::string &tableName);

    void setTableName(const std::string &tableName) { tableName_ = tableName; }
    std::string getTableName() const { return tableName_; }

    // The field's index must be the next position.
    void pushBack(const Field &field, common::Incident &incident);
    uint32_t getFieldNum() const { return static_cast<uint32_t>(fields_.size()); }
    // 0 on failure, which is also a valid position: test the incident.
    uint32_t getFieldIndex(const std::string &fieldName, common::Incident &incident) const;
    // A missing field gives a shared empty field.
    const Field &getFieldByFieldIndex(uint32_t fieldIndex, common::Incident &incident) const;
    const Field &getFieldByFieldName(const std::string &fieldName, common::Incident &incident) const;
    std::vector<Field> getPrimarykey() const;
    // Position of the column that names the rowid (its value is stored as
    // NULL in the record and read from the cell's rowid), or -1. The column
    // is the table's one primary key, declared exactly INTEGER, not DESC.
    int getRowidAliasIndex() const;
    // A WITHOUT ROWID table has no rowid and so no alias.
    bool isWithoutRowid() const { return withoutRowid_; }
    void setWithoutRowid(bool withoutRowid) { withoutRowid_ = withoutRowid; }
    void setNotNullToField(const std::string &fieldName, common::Incident &incident);
    // Stops at the first failure.
    void setNotNullToFields(const std::vector<std::string> &fieldNames, common::Incident &incident);
    // Gives each of the names that no field has to the one field whose name
    // differs from it in one byte (and is none of the names): a declaration
    // one damaged byte changed a column's name in, which SQLite reads under
    // the damaged name, while the records keep the column's values.
    void restoreNames(const std::vector<std::string> &fieldNames);

    bool check() const;
    std::string serialize() const;
    void clear();

    // The caller owns the returned table. Null on failure. Names may be
    // quoted in any way SQLite allows; they are kept without their quotes.
    static Table *parse(const std::string &createTableText, common::Incident &incident);
    // As parse, for a table its schema row names, and named so: a text one
    // damaged byte made SQLite refuse is read as DeclarationMend mends it; a
    // text whose words before the column list a damaged byte changed is read
    // for its column list alone, and a list that holds a character no
    // declaration holds with '_' in its place.
    static Table *parseOfRow(const std::string &tableName, const std::string &createTableText,
                             common::Incident &incident);

private:
    // A name or a type of a declaration read from a damaged file, as the
    // phone wrote its records: a byte SQLite takes into a name that no
    // plain name holds stands as '_' (restoreNames takes back the names the
    // reader asks for), and a one-word type one damaged byte from a type
    // name of another affinity (one changed, or its first or last letter
    // become a blank) is that type.
    void mendDamagedWords();
    static Table *parseAsSqliteDeclares(const std::string &tableName, const std::string &createTableText,
                                        common::Incident &incident);
    static Table *parseOfRowMended(const std::string &tableName, const std::string &createTableText,
                                   common::Incident &incident);
    // Reads the column definitions and table constraints of a column list.
    bool parseColumns(DdlScanner columns, common::Incident &incident);
    // Position of the field, or fields_.size() with the incident set.
    size_t find(const std::string &fieldName, const char *functionName, common::Incident &incident) const;

    std::string tableName_;
    std::map<std::string, uint32_t> fieldIndex_;
    std::vector<Field> fields_;
    // The columns named by a PRIMARY KEY table constraint.
    std::vector<std::string> keyColumns_;
    bool withoutRowid_ = false;
};

} // namespace schema
} // namespace sqlite
} // namespace quelt

#endif
