#ifndef QUELT_SQLITE_SCHEMA_FIELD_H
#define QUELT_SQLITE_SCHEMA_FIELD_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/Incident.h"

namespace quelt {
namespace sqlite {
namespace schema {

class DdlScanner;

// One column of a table as its CREATE TABLE statement declares it.
class Field {
public:
    // SQLite's column affinities; 5 is not used.
    enum TypeAffinity : uint8_t { INTEGER = 1, REAL = 2, TEXT = 3, BLOB = 4, NUMERIC = 6 };
    // The characters of an unquoted name: ASCII letters, digits and '_'.
    static const char *const WORD_CHARACTERS;

    Field(uint32_t fieldIndex, const std::string &fieldName, const std::string &declaredType);
    Field(uint32_t fieldIndex, const std::string &fieldName, const std::string &declaredType, uint32_t typeLength);
    Field(uint32_t fieldIndex, const std::string &fieldName, const std::string &declaredType, uint32_t typeLength,
          uint32_t precisionLength);

    void setPrimaryKey() { primaryKey_ = true; }
    void setForeignKey() { foreignKey_ = true; }
    void setNotNull() { notNull_ = true; }
    void setUnique() { unique_ = true; }
    void setAutoIncrment() { autoIncrement_ = true; }
    void setDefaultValue(const std::string &value);
    void setReferences(std::string table, std::string field);

    bool isPrimaryKey() const { return primaryKey_; }
    bool isForeignKey() const { return foreignKey_; }
    bool isNotNull() const { return notNull_; }
    bool hasDefaultValue() const { return hasDefaultValue_; }
    bool isUnique() const { return unique_; }
    bool isReferences() const { return references_; }
    bool isAutoIncrement() const { return autoIncrement_; }
    bool hasTypeLength() const { return hasTypeLength_; }
    bool hasPrecisionLength() const { return hasPrecisionLength_; }

    bool isINTEGER() const { return typeAffinity_ == INTEGER; }
    bool isREAL() const { return typeAffinity_ == REAL; }
    bool isTEXT() const { return typeAffinity_ == TEXT; }
    bool isBLOB() const { return typeAffinity_ == BLOB; }
    bool isNUMERIC() const { return typeAffinity_ == NUMERIC; }

    uint32_t getFieldIndex() const { return fieldIndex_; }
    std::string getFieldName() const { return fieldName_; }
    void setFieldName(const std::string &fieldName) { fieldName_ = fieldName; }
    std::string getDeclaredType() const { return declaredType_; }
    // The whole type as declared: every word, then the lengths, as in
    // "UNSIGNED BIG INT" or "DECIMAL(10,2)".
    std::string getDeclaredTypeText() const { return typeText_; }
    // PRIMARY KEY DESC in the column's own definition.
    bool isPrimaryKeyDescending() const { return primaryKeyDescending_; }
    TypeAffinity getTypeAffinity() const { return typeAffinity_; }

    // These report a clause the column does not have and then give "" or 0.
    std::string getDefaultValue(common::Incident &incident) const;
    uint32_t getTypeLength(common::Incident &incident) const;
    uint32_t getPrecisionLength(common::Incident &incident) const;
    std::string getReferenceTable(common::Incident &incident) const;
    std::string getReferenceField(common::Incident &incident) const;

    // Whether the name is a plain identifier and the column has a type.
    bool check() const;
    std::string serialize(std::string prefix) const;

    // Reads one column definition and the comma after it from the front of
    // rest; the caller owns the returned field. Null on failure.
    static Field *parse(std::string &rest, uint32_t fieldIndex, common::Incident &incident);
    // Both take what they match off the front of rest, else leave it alone.
    // A name may be quoted; it comes without its quotes.
    static bool getToken(std::string &rest, std::string &token);
    static bool getParameters(std::string &rest, std::vector<std::string> &parameters);

private:
    friend class Table;

    // Real statements are far shorter; longer texts from a database file are
    // refused.
    static constexpr size_t MAX_DDL_LENGTH = 64 * 1024;

    // Reads one column definition and the comma after it.
    static std::unique_ptr<Field> parseDefinition(DdlScanner &scanner, uint32_t fieldIndex,
                                                  common::Incident &incident);
    bool applyConstraint(const std::string &keyword, DdlScanner &scanner, common::Incident &incident);

    // Not empty, no leading digit, only ASCII letters, digits and '_'.
    static bool isIdentifier(const std::string &name);
    static TypeAffinity affinityOf(std::string declaredType);

    uint32_t fieldIndex_;
    std::string fieldName_;
    std::string declaredType_;
    std::string typeText_;
    TypeAffinity typeAffinity_;
    bool primaryKey_ = false;
    bool primaryKeyDescending_ = false;
    bool foreignKey_ = false;
    bool notNull_ = false;
    bool hasDefaultValue_ = false;
    bool unique_ = false;
    bool references_ = false;
    bool autoIncrement_ = false;
    bool hasTypeLength_ = false;
    bool hasPrecisionLength_ = false;
    std::string defaultValue_;
    uint32_t typeLength_ = 0;
    uint32_t precisionLength_ = 0;
    std::string referenceTable_;
    std::string referenceField_;
};

} // namespace schema
} // namespace sqlite
} // namespace quelt

#endif
