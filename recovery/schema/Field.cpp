#include "schema/Field.h"

#include <cstdlib>
#include <memory>

#include "schema/DdlScanner.h"
#include "common/StringFacility.h"

namespace quelt {
namespace sqlite {
namespace schema {

using common::Incident;
using common::StringFacility;

namespace {
const char *const SOURCE = "src/Field";

bool fail(Incident &incident, const std::string &message, uint32_t line)
{
    incident.set(Incident::FAIL_GENERAL, message, SOURCE, "parse", line);
    return false;
}

// Takes the next word, whatever it is, and tells whether it is the keyword;
// a failure then quotes what follows that word.
bool nextWordIs(DdlScanner &scanner, const char *keyword)
{
    DdlScanner::Word word;
    return scanner.takeWord(word) && !word.quoted && StringFacility::caseInsensitiveCompare(word.text, keyword);
}

// The words that end a multi-word type such as UNSIGNED BIG INT: each
// starts a column constraint.
bool startsConstraint(const DdlScanner::Word &word)
{
    static const char *const KEYWORDS[] = {"CONSTRAINT", "PRIMARY",    "NOT",       "NULL", "UNIQUE",
                                           "CHECK",      "DEFAULT",    "COLLATE",   "AS",   "REFERENCES",
                                           "GENERATED",  "FOREIGN",    "AUTOINCREMENT"};
    if (word.quoted)
        return false;
    for (const char *keyword : KEYWORDS)
        if (StringFacility::caseInsensitiveCompare(word.text, keyword))
            return true;
    return false;
}

// A quoted text (quotes kept), NULL, or a number.
bool readDefaultValue(DdlScanner &scanner, std::string &value)
{
    scanner.trim(StringFacility::WHITESPACE);
    if (scanner.startsWith('\'') || scanner.startsWith('"'))
        return scanner.takeQuotedLiteral(value);
    if (scanner.takePrefix("NULL")) {
        value = "NULL";
        return true;
    }
    return scanner.takeNumber(value);
}

// The leading digits of a type parameter (0 without any); a number too
// large for 32 bits saturates instead of wrapping.
uint32_t leadingNumber(const std::string &parameter)
{
    unsigned long long number = std::strtoull(parameter.c_str(), nullptr, 10);
    return number > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(number);
}

// The value of a clause the column has; otherwise the clause is reported
// missing and the value type's empty value returned.
template <typename T>
T clauseValue(bool present, const T &value, const std::string &fieldName, const char *clause, const char *getter,
              uint32_t line, Incident &incident)
{
    if (!present) {
        incident.set(Incident::FAIL_GENERAL, "Field[" + fieldName + "] no " + clause + "!", SOURCE, getter, line);
        return T();
    }
    incident.reset();
    return value;
}
} // namespace

const char *const Field::WORD_CHARACTERS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";

Field::Field(uint32_t fieldIndex, const std::string &fieldName, const std::string &declaredType)
    : fieldIndex_(fieldIndex), fieldName_(fieldName), declaredType_(declaredType), typeText_(declaredType),
      typeAffinity_(affinityOf(declaredType))
{
}

Field::Field(uint32_t fieldIndex, const std::string &fieldName, const std::string &declaredType, uint32_t typeLength)
    : Field(fieldIndex, fieldName, declaredType)
{
    hasTypeLength_ = true;
    typeLength_ = typeLength;
}

Field::Field(uint32_t fieldIndex, const std::string &fieldName, const std::string &declaredType, uint32_t typeLength,
             uint32_t precisionLength)
    : Field(fieldIndex, fieldName, declaredType, typeLength)
{
    hasPrecisionLength_ = true;
    precisionLength_ = precisionLength;
}

void Field::setDefaultValue(const std::string &value)
{
    hasDefaultValue_ = true;
    defaultValue_ = value;
}

void Field::setReferences(std::string table, std::string field)
{
    references_ = true;
    referenceTable_ = std::move(table);
    referenceField_ = std::move(field);
}

std::string Field::getDefaultValue(Incident &incident) const
{
    return clauseValue(hasDefaultValue_, defaultValue_, fieldName_, "DEFAULT", "getDefaultValue", __LINE__, incident);
}

uint32_t Field::getTypeLength(Incident &incident) const
{
    return clauseValue(hasTypeLength_, typeLength_, fieldName_, "TYPE_LENGTH", "getTypeLength", __LINE__, incident);
}

uint32_t Field::getPrecisionLength(Incident &incident) const
{
    return clauseValue(hasPrecisionLength_, precisionLength_, fieldName_, "PRECISION_LENGTH", "getPrecisionLength",
                       __LINE__, incident);
}

std::string Field::getReferenceTable(Incident &incident) const
{
    return clauseValue(references_, referenceTable_, fieldName_, "REFERENCES", "getReferenceTable", __LINE__,
                       incident);
}

std::string Field::getReferenceField(Incident &incident) const
{
    return clauseValue(references_, referenceField_, fieldName_, "REFERENCES", "getReferenceField", __LINE__,
                       incident);
}

// SQLite's rule for the affinity of a declared type; the first match wins.
Field::TypeAffinity Field::affinityOf(std::string declaredType)
{
    StringFacility::toUpper(declaredType);
    auto has = [&declaredType](const char *part) { return declaredType.find(part) != std::string::npos; };
    if (has("INT"))
        return INTEGER;
    if (has("CHAR") || has("CLOB") || has("TEXT"))
        return TEXT;
    if (has("BLOB") || declaredType.empty())
        return BLOB;
    if (has("REAL") || has("FLOA") || has("DOUB"))
        return REAL;
    return NUMERIC;
}

bool Field::isIdentifier(const std::string &name)
{
    return !name.empty() && !(name[0] >= '0' && name[0] <= '9') &&
           name.find_first_not_of(WORD_CHARACTERS) == std::string::npos;
}

bool Field::check() const
{
    if (!isIdentifier(fieldName_) || declaredType_.empty())
        return false;
    switch (typeAffinity_) {
    case INTEGER:
    case REAL:
    case TEXT:
    case BLOB:
    case NUMERIC:
        return true;
    }
    return false;
}

std::string Field::serialize(std::string prefix) const
{
    std::string text = prefix + fieldName_ + " " + declaredType_;
    if (hasTypeLength_) {
        text += "(" + std::to_string(typeLength_);
        if (hasPrecisionLength_)
            text += "," + std::to_string(precisionLength_);
        text += ")";
    }
    if (primaryKey_)
        text += " PRIMARY KEY";
    if (foreignKey_)
        text += " FOREIGN KEY";
    if (autoIncrement_)
        text += " AUTOINCREMENT";
    if (notNull_)
        text += " NOT NULL";
    if (hasDefaultValue_)
        text += " DEFAULT " + defaultValue_;
    if (unique_)
        text += " UNIQUE";
    if (references_)
        text += " REFERENCES " + referenceTable_ + "(" + referenceField_ + ")";
    return text;
}

bool Field::getToken(std::string &rest, std::string &token)
{
    DdlScanner scanner(rest, 0, rest.size());
    DdlScanner::Word word;
    if (!scanner.takeWord(word))
        return false;
    token = word.text;
    rest.erase(0, scanner.position());
    return true;
}

bool Field::getParameters(std::string &rest, std::vector<std::string> &parameters)
{
    DdlScanner scanner(rest, 0, rest.size());
    if (!scanner.takeParameters(parameters))
        return false;
    rest.erase(0, scanner.position());
    return true;
}

Field *Field::parse(std::string &rest, uint32_t fieldIndex, Incident &incident)
{
    if (rest.size() > MAX_DDL_LENGTH) {
        fail(incident, "Parse DDL: fieldName[" + rest + "]!", __LINE__);
        return nullptr;
    }
    DdlScanner scanner(rest, 0, rest.size());
    std::unique_ptr<Field> field = parseDefinition(scanner, fieldIndex, incident);
    rest = scanner.rest();
    return field.release();
}

std::unique_ptr<Field> Field::parseDefinition(DdlScanner &scanner, uint32_t fieldIndex, Incident &incident)
{
    DdlScanner::Word name;
    if (!scanner.takeWord(name)) {
        fail(incident, "Parse DDL: fieldName[" + scanner.rest() + "]!", __LINE__);
        return nullptr;
    }
    DdlScanner::Word type;
    if (!scanner.takeWord(type)) {
        fail(incident, "Parse DDL: declaredType[" + scanner.rest() + "]!", __LINE__);
        return nullptr;
    }
    std::unique_ptr<Field> field;
    std::vector<std::string> lengths;
    const bool hasLengths = scanner.takeParameters(lengths);
    if (!hasLengths)
        field.reset(new Field(fieldIndex, name.text, type.text));
    else if (lengths.size() == 1)
        field.reset(new Field(fieldIndex, name.text, type.text, leadingNumber(lengths[0])));
    else if (lengths.size() == 2)
        field.reset(new Field(fieldIndex, name.text, type.text, leadingNumber(lengths[0]), leadingNumber(lengths[1])));
    else {
        fail(incident, "Parse DDL: getParameters[" + scanner.rest() + "]!", __LINE__);
        return nullptr;
    }
    if (hasLengths)
        field->typeText_ += "(" + lengths[0] + (lengths.size() == 2 ? "," + lengths[1] : "") + ")";
    incident.reset();
    // Words after a one-word type and before the first constraint belong to
    // the type; they count for the rowid alias only.
    bool inType = !hasLengths;
    while (!scanner.atEnd() && !scanner.takeSymbol(',')) {
        DdlScanner::Word word;
        if (!scanner.takeWord(word)) {
            fail(incident, "Parse DDL: getToken[" + scanner.rest() + "]!", __LINE__);
            return nullptr;
        }
        inType = inType && !startsConstraint(word);
        if (inType)
            field->typeText_ += " " + word.text;
        else if (!word.quoted && !field->applyConstraint(word.text, scanner, incident))
            return nullptr;
    }
    // SQLite takes the affinity of the type's every word: "t TEXT", a
    // name's letter become a blank, is a text.
    field->typeAffinity_ = affinityOf(field->typeText_);
    return field;
}

// Applies one constraint keyword of a column definition; words the carver
// does not need (ASC, COLLATE and its name, CONSTRAINT and its name, ...)
// pass.
bool Field::applyConstraint(const std::string &keyword, DdlScanner &scanner, Incident &incident)
{
    auto is = [&keyword](const char *candidate) { return StringFacility::caseInsensitiveCompare(keyword, candidate); };
    if (is("DEFAULT")) {
        std::string value;
        if (!readDefaultValue(scanner, value))
            return fail(incident, "Parse DDL: getDefaultValue[" + scanner.rest() + "]!", __LINE__);
        setDefaultValue(value);
    } else if (is("PRIMARY")) {
        if (!nextWordIs(scanner, "KEY"))
            return fail(incident, "Parse DDL: PRIMARY 'KEY'[" + scanner.rest() + "]!", __LINE__);
        setPrimaryKey();
        primaryKeyDescending_ = scanner.takeKeyword("DESC");
    } else if (is("FOREIGN")) {
        if (!nextWordIs(scanner, "KEY"))
            return fail(incident, "Parse DDL: FOREIGN 'KEY'[" + scanner.rest() + "]!", __LINE__);
        setForeignKey();
    } else if (is("NOT")) {
        if (!nextWordIs(scanner, "NULL"))
            return fail(incident, "Parse DDL: NOT 'NULL'[" + scanner.rest() + "]!", __LINE__);
        setNotNull();
    } else if (is("UNIQUE")) {
        setUnique();
    } else if (is("REFERENCES")) {
        DdlScanner::Word table;
        if (!scanner.takeWord(table))
            return fail(incident, "Parse DDL: referenceTable[" + scanner.rest() + "]!", __LINE__);
        std::vector<std::string> columns;
        if (!scanner.takeParameters(columns) || columns.size() != 1)
            return fail(incident, "Parse DDL: referenceField[" + scanner.rest() + "]!", __LINE__);
        setReferences(table.text, columns[0]);
    } else if (is("AUTOINCREMENT")) {
        setAutoIncrment();
    }
    return true;
}

} // namespace schema
} // namespace sqlite
} // namespace quelt
