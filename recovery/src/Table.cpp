#include "Table.h"

#include <algorithm>
#include <memory>
#include <regex>

#include "StringFacility.h"

namespace quelt {
namespace sqlite {
namespace schema {

using common::Incident;
using common::StringFacility;

namespace {
const char *const SOURCE = "src/Table";
const char *const BLANKS = " \t\n\v\f\r";

const Field &emptyField()
{
    static const Field empty(0, "", "");
    return empty;
}

// The breadth-first matcher keeps the stack flat on long texts (see Field).
const std::regex &createTablePattern()
{
    static const std::regex re(R"(^\s*CREATE\s+TABLE\s+(\w+)\s*\((.*)\);*\s*)",
                               std::regex::ECMAScript | std::regex::icase | std::regex_constants::__polynomial);
    return re;
}

// Line breaks and vertical bars become spaces.
std::string flatten(std::string text)
{
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '|'; }, ' ');
    return text;
}

bool startsTableConstraint(const std::string &columns)
{
    size_t start = columns.find_first_not_of(BLANKS);
    if (start == std::string::npos)
        return false;
    size_t end = columns.find_first_not_of(Field::WORD_CHARACTERS, start);
    std::string word = columns.substr(start, end == std::string::npos ? std::string::npos : end - start);
    for (const char *keyword : {"CONSTRAINT", "PRIMARY", "UNIQUE", "CHECK", "FOREIGN"})
        if (StringFacility::caseInsensitiveCompare(word, keyword))
            return true;
    return false;
}

// Drops the item up to the comma that ends it, passing over commas inside
// parentheses and quotes.
void skipItem(std::string &columns)
{
    size_t depth = 0;
    size_t i = 0;
    for (; i < columns.size(); ++i) {
        char c = columns[i];
        if (c == '\'' || c == '"' || c == '`' || c == '[') {
            i = columns.find(c == '[' ? ']' : c, i + 1);
            if (i == std::string::npos)
                break;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && depth > 0) {
            --depth;
        } else if (c == ',' && depth == 0) {
            break;
        }
    }
    columns.erase(0, i == std::string::npos ? std::string::npos : i + 1);
}
} // namespace

Table::Table(const std::string &tableName) : tableName_(tableName) {}

void Table::pushBack(const Field &field, Incident &incident)
{
    if (field.getFieldIndex() != fields_.size()) {
        incident.set(Incident::FAIL_GENERAL,
                     "push_back index[" + std::to_string(fields_.size()) + "] != fieldIndex[" +
                         std::to_string(field.getFieldIndex()) + "], please push_back field successively!",
                     SOURCE, "pushBack", __LINE__);
        return;
    }
    fieldIndex_.emplace(field.getFieldName(), getFieldNum());
    fields_.push_back(field);
    incident.reset();
}

size_t Table::find(const std::string &fieldName, const char *functionName, Incident &incident) const
{
    auto found = fieldIndex_.find(fieldName);
    if (found == fieldIndex_.end()) {
        incident.set(Incident::FAIL_GENERAL, "Field[" + fieldName + "] in Table[" + tableName_ + "] not found!", SOURCE,
                     functionName, __LINE__);
        return fields_.size();
    }
    incident.reset();
    return found->second;
}

uint32_t Table::getFieldIndex(const std::string &fieldName, Incident &incident) const
{
    size_t position = find(fieldName, "getFieldIndex", incident);
    return incident.succeeded() ? static_cast<uint32_t>(position) : 0;
}

const Field &Table::getFieldByFieldIndex(uint32_t fieldIndex, Incident &incident) const
{
    if (fieldIndex >= fields_.size()) {
        incident.set(Incident::FAIL_GENERAL,
                     "Field Index[" + std::to_string(fieldIndex) + "] of Table[" + tableName_ + "] overflow!", SOURCE,
                     "getFieldByFieldIndex", __LINE__);
        return emptyField();
    }
    incident.reset();
    return fields_[fieldIndex];
}

const Field &Table::getFieldByFieldName(const std::string &fieldName, Incident &incident) const
{
    size_t position = find(fieldName, "getFieldByFieldName", incident);
    return incident.succeeded() ? fields_[position] : emptyField();
}

std::vector<Field> Table::getPrimarykey() const
{
    std::vector<Field> keys;
    std::copy_if(fields_.begin(), fields_.end(), std::back_inserter(keys),
                 [](const Field &field) { return field.isPrimaryKey(); });
    return keys;
}

int Table::getRowidAliasIndex() const
{
    if (withoutRowid_)
        return -1;
    int index = -1;
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (!fields_[i].isPrimaryKey())
            continue;
        if (index >= 0)
            return -1;
        index = static_cast<int>(i);
    }
    if (index >= 0 && fields_[index].getTypeAffinity() != Field::INTEGER)
        return -1;
    return index;
}

void Table::setNotNullToField(const std::string &fieldName, Incident &incident)
{
    size_t position = find(fieldName, "setNotNullToField", incident);
    if (incident.succeeded())
        fields_[position].setNotNull();
}

void Table::setNotNullToFields(const std::vector<std::string> &fieldNames, Incident &incident)
{
    for (const std::string &fieldName : fieldNames) {
        setNotNullToField(fieldName, incident);
        if (!incident.succeeded())
            return;
    }
}

bool Table::check() const
{
    return Field::isIdentifier(tableName_) &&
           std::all_of(fields_.begin(), fields_.end(), [](const Field &field) { return field.check(); });
}

std::string Table::serialize() const
{
    std::string text = "CREATE TABLE " + tableName_ + " (\r\n";
    for (size_t i = 0; i < fields_.size(); ++i)
        text += "  " + fields_[i].serialize("  ") + (i + 1 < fields_.size() ? ",\r\n" : ");");
    return text;
}

void Table::clear()
{
    tableName_.clear();
    fieldIndex_.clear();
    fields_.clear();
    withoutRowid_ = false;
}

Table *Table::parse(const std::string &createTableText, Incident &incident)
{
    std::string flat = flatten(createTableText);
    std::smatch groups;
    if (createTableText.size() > Field::MAX_DDL_LENGTH || !std::regex_match(flat, groups, createTablePattern())) {
        incident.set(Incident::FAIL_GENERAL, "Parse DDL: getTableName[" + flat + "] from [" + createTableText + "]!",
                     SOURCE, "parse", __LINE__);
        return nullptr;
    }
    std::unique_ptr<Table> table(new Table(groups[1].str()));
    std::string columns = groups[2].str();
    uint32_t position = 0;
    while (columns.find_first_not_of(BLANKS) != std::string::npos) {
        // Table constraints (PRIMARY KEY(...), UNIQUE(...), CHECK(...),
        // FOREIGN KEY(...), with or without CONSTRAINT name) hold no column.
        if (startsTableConstraint(columns)) {
            skipItem(columns);
            continue;
        }
        std::unique_ptr<Field> field(Field::parse(columns, position, incident));
        if (!field)
            return nullptr;
        table->pushBack(*field, incident);
        if (!incident.succeeded())
            return nullptr;
        ++position;
    }
    incident.reset();
    return table.release();
}

} // namespace schema
} // namespace sqlite
} // namespace quelt
