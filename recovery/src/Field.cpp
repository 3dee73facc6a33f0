#include "Field.h"

#include <cstdlib>
#include <memory>
#include <regex>

#include "StringFacility.h"

namespace quelt {
namespace sqlite {
namespace schema {

using common::Incident;
using common::StringFacility;

namespace {
const char *const SOURCE = "src/Field";

// libstdc++'s default matcher recurses once per character of the subject
// and overflows the stack on a few ten thousand characters; its
// breadth-first matcher runs in constant stack depth.
std::regex pattern(const char *text)
{
    return std::regex(text, std::regex::ECMAScript | std::regex_constants::__polynomial);
}

// The patterns of a column definition, compiled once.
struct Patterns {
    std::regex token = pattern(R"(^\s*([\w\d]+)\s*(.*))");
    std::regex parameters = pattern(R"(^\s*\(\s*([\s\d\w,]+)\s*\)\s*(.*))");
    std::regex number = pattern(R"(^\s*([-|\+]?[\.\d]+)\s*(.*))");
    std::regex comma = pattern(R"(^\s*,\s*(.*))");
    std::regex blank = pattern(R"(^\s*$)");
};

const Patterns &patterns()
{
    static const Patterns compiled;
    return compiled;
}

// Matches the whole of rest against a pattern whose last group is the
// unread remainder; on success group 1 goes to captured and rest keeps only
// the remainder.
bool takeFront(std::string &rest, const std::regex &re, std::string *captured)
{
    std::smatch groups;
    if (!std::regex_match(rest, groups, re))
        return false;
    if (captured)
        *captured = groups[1].str();
    rest = groups[groups.size() - 1].str();
    return true;
}

bool fail(Incident &incident, const std::string &message, uint32_t line)
{
    incident.set(Incident::FAIL_GENERAL, message, SOURCE, "parse", line);
    return false;
}

bool nextTokenIs(std::string &rest, const char *word)
{
    std::string token;
    return Field::getToken(rest, token) && StringFacility::caseInsensitiveCompare(token, word);
}

// A quoted text (quotes kept), NULL, or a number.
bool readDefaultValue(std::string &rest, std::string &value)
{
    StringFacility::trim(rest, StringFacility::WHITESPACE);
    if (!rest.empty() && (rest[0] == '\'' || rest[0] == '"')) {
        size_t close = rest.find(rest[0], 1);
        if (close == std::string::npos)
            return false;
        value = rest.substr(0, close + 1);
        rest.erase(0, close + 1);
        return true;
    }
    if (StringFacility::startsWith(rest, "NULL", true)) {
        value = "NULL";
        rest.erase(0, 4);
        return true;
    }
    return takeFront(rest, patterns().number, &value);
}

// Applies one constraint word of a column definition; words the carver does
// not need (ASC, COLLATE and its name, CONSTRAINT and its name, ...) pass.
bool applyConstraint(Field &field, const std::string &word, std::string &rest, Incident &incident)
{
    auto is = [&word](const char *keyword) { return StringFacility::caseInsensitiveCompare(word, keyword); };
    if (is("DEFAULT")) {
        std::string value;
        if (!readDefaultValue(rest, value))
            return fail(incident, "Parse DDL: getDefaultValue[" + rest + "]!", __LINE__);
        field.setDefaultValue(value);
    } else if (is("PRIMARY")) {
        if (!nextTokenIs(rest, "KEY"))
            return fail(incident, "Parse DDL: PRIMARY 'KEY'[" + rest + "]!", __LINE__);
        field.setPrimaryKey();
    } else if (is("FOREIGN")) {
        if (!nextTokenIs(rest, "KEY"))
            return fail(incident, "Parse DDL: FOREIGN 'KEY'[" + rest + "]!", __LINE__);
        field.setForeignKey();
    } else if (is("NOT")) {
        if (!nextTokenIs(rest, "NULL"))
            return fail(incident, "Parse DDL: NOT 'NULL'[" + rest + "]!", __LINE__);
        field.setNotNull();
    } else if (is("UNIQUE")) {
        field.setUnique();
    } else if (is("REFERENCES")) {
        std::string table;
        if (!Field::getToken(rest, table))
            return fail(incident, "Parse DDL: referenceTable[" + rest + "]!", __LINE__);
        std::vector<std::string> columns;
        if (!Field::getParameters(rest, columns) || columns.size() != 1)
            return fail(incident, "Parse DDL: referenceField[" + rest + "]!", __LINE__);
        field.setReferences(table, columns[0]);
    } else if (is("AUTOINCREMENT")) {
        field.setAutoIncrment();
    }
    return true;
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
    : fieldIndex_(fieldIndex), fieldName_(fieldName), declaredType_(declaredType),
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
    return takeFront(rest, patterns().token, &token);
}

bool Field::getParameters(std::string &rest, std::vector<std::string> &parameters)
{
    std::string list;
    if (!takeFront(rest, patterns().parameters, &list))
        return false;
    StringFacility::split(list, parameters, ", \t");
    return true;
}

Field *Field::parse(std::string &rest, uint32_t fieldIndex, Incident &incident)
{
    std::string name;
    if (rest.size() > MAX_DDL_LENGTH || !getToken(rest, name)) {
        fail(incident, "Parse DDL: fieldName[" + rest + "]!", __LINE__);
        return nullptr;
    }
    std::string type;
    if (!getToken(rest, type)) {
        fail(incident, "Parse DDL: declaredType[" + rest + "]!", __LINE__);
        return nullptr;
    }
    std::unique_ptr<Field> field;
    std::vector<std::string> lengths;
    if (!getParameters(rest, lengths))
        field.reset(new Field(fieldIndex, name, type));
    else if (lengths.size() == 1)
        field.reset(new Field(fieldIndex, name, type, leadingNumber(lengths[0])));
    else if (lengths.size() == 2)
        field.reset(new Field(fieldIndex, name, type, leadingNumber(lengths[0]), leadingNumber(lengths[1])));
    else {
        fail(incident, "Parse DDL: getParameters[" + rest + "]!", __LINE__);
        return nullptr;
    }
    incident.reset();
    while (!std::regex_match(rest, patterns().blank) && !takeFront(rest, patterns().comma, nullptr)) {
        std::string word;
        if (!getToken(rest, word)) {
            fail(incident, "Parse DDL: getToken[" + rest + "]!", __LINE__);
            return nullptr;
        }
        if (!applyConstraint(*field, word, rest, incident))
            return nullptr;
    }
    return field.release();
}

} // namespace schema
} // namespace sqlite
} // namespace quelt
