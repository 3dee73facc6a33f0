#include "schema/Table.h"

#include <algorithm>
#include <cstring>
#include <cctype>
#include <memory>

#include "schema/DdlScanner.h"
#include "schema/DeclarationMend.h"
#include "schema/SqliteDeclaration.h"
#include "common/StringFacility.h"

namespace quelt {
namespace sqlite {
namespace schema {

using common::Incident;
using common::StringFacility;

namespace {
const char *const SOURCE = "src/Table";

const Field &emptyField()
{
    static const Field empty(0, "", "");
    return empty;
}

const size_t QUOTED_HEAD_LENGTH = 200;

// The characters of a column list besides letters and digits: blanks,
// quotes, brackets, separators, signs and points of numbers, and '_'.
const char *const DECLARATION_CHARACTERS = " \t\r\n\f\v'\"`[]()_,.-+";

// Line breaks and vertical bars become spaces.
std::string flatten(std::string text)
{
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '|'; }, ' ');
    return text;
}

// The first characters of a text, a multi-byte character never cut.
std::string head(const std::string &text)
{
    size_t characters = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        bool starts = (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
        if (starts && ++characters > QUOTED_HEAD_LENGTH)
            return text.substr(0, at) + "...";
    }
    return text;
}

bool startsTableConstraint(const DdlScanner &columns)
{
    const std::string word = columns.peekKeyword();
    for (const char *keyword : {"CONSTRAINT", "PRIMARY", "UNIQUE", "CHECK", "FOREIGN"})
        if (StringFacility::caseInsensitiveCompare(word, keyword))
            return true;
    return false;
}

// The columns of a table constraint PRIMARY KEY (a [COLLATE x] [ASC|DESC],
// ...), or nothing for any other item.
std::vector<std::string> tableKeyColumns(DdlScanner item)
{
    DdlScanner::Word word;
    if (item.takeKeyword("CONSTRAINT") && !item.takeWord(word))
        return {};
    if (!item.takeKeyword("PRIMARY") || !item.takeKeyword("KEY") || !item.takeSymbol('('))
        return {};
    std::vector<std::string> columns;
    do {
        if (!item.takeWord(word))
            return {};
        columns.push_back(word.text);
        if (item.takeKeyword("COLLATE") && !item.takeWord(word))
            return {};
        if (!item.takeKeyword("ASC"))
            item.takeKeyword("DESC");
    } while (item.takeSymbol(','));
    return item.takeSymbol(')') ? columns : std::vector<std::string>();
}

// What may follow the column list: semicolons and blanks, after the table
// options WITHOUT ROWID and STRICT, if any, separated by commas.
bool readTableOptions(DdlScanner tail, bool &withoutRowid)
{
    withoutRowid = false;
    if (!tail.startsWith(';') && !tail.atEnd()) {
        do {
            if (tail.takeKeyword("WITHOUT")) {
                if (!tail.takeKeyword("ROWID"))
                    return false;
                withoutRowid = true;
            } else if (!tail.takeKeyword("STRICT")) {
                return false;
            }
        } while (tail.takeSymbol(','));
    }
    while (tail.startsWith(';'))
        tail.takePrefix(";");
    return tail.atEnd();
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

// SQLite's rule: a rowid table whose one primary key is a single column of
// declared type INTEGER (in any case, nothing more). The key of the column's
// own definition must not be DESC; in a table constraint it may.
int Table::getRowidAliasIndex() const
{
    if (withoutRowid_)
        return -1;
    auto isInteger = [](const Field &field) {
        return StringFacility::caseInsensitiveCompare(field.getDeclaredTypeText(), "INTEGER");
    };
    std::vector<size_t> keyed;
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].isPrimaryKey())
            keyed.push_back(i);
    if (keyColumns_.empty()) {
        if (keyed.size() != 1 || fields_[keyed[0]].isPrimaryKeyDescending() || !isInteger(fields_[keyed[0]]))
            return -1;
        return static_cast<int>(keyed[0]);
    }
    if (!keyed.empty() || keyColumns_.size() != 1)
        return -1;
    // SQLite finds a column by its name in any case.
    auto named = std::find_if(fields_.begin(), fields_.end(), [this](const Field &field) {
        return StringFacility::caseInsensitiveCompare(field.getFieldName(), keyColumns_[0]);
    });
    return named != fields_.end() && isInteger(*named) ? static_cast<int>(named - fields_.begin()) : -1;
}

void Table::setNotNullToField(const std::string &fieldName, Incident &incident)
{
    size_t position = find(fieldName, "setNotNullToField", incident);
    if (incident.succeeded())
        fields_[position].setNotNull();
}

void Table::restoreNames(const std::vector<std::string> &fieldNames)
{
    std::vector<std::string> declared;
    std::vector<std::string> types;
    for (const Field &field : fields_) {
        declared.push_back(field.getFieldName());
        types.push_back(field.getDeclaredTypeText());
    }
    const std::vector<size_t> places = SqliteDeclaration::placesOf(declared, fieldNames, types);
    for (size_t i = 0; i < fieldNames.size(); ++i) {
        if (places[i] == SqliteDeclaration::NOT_DECLARED)
            continue;
        Field &field = fields_[places[i]];
        if (field.getFieldName() == fieldNames[i])
            continue;
        fieldIndex_.erase(field.getFieldName());
        field.setFieldName(fieldNames[i]);
        fieldIndex_[fieldNames[i]] = static_cast<uint32_t>(places[i]);
    }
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
    keyColumns_.clear();
    withoutRowid_ = false;
}

Table *Table::parse(const std::string &createTableText, Incident &incident)
{
    const std::string flat = flatten(createTableText);
    if (createTableText.size() > Field::MAX_DDL_LENGTH) {
        incident.set(Incident::FAIL_GENERAL,
                     "Parse DDL: statement of " + std::to_string(createTableText.size()) + " bytes too long[" +
                         head(flat) + "]!",
                     SOURCE, "parse", __LINE__);
        return nullptr;
    }
    DdlScanner statement(flat, 0, flat.size());
    DdlScanner::Word name;
    size_t nameAt = 0;
    const bool create = statement.takeKeyword("CREATE");
    if (create && statement.takeKeyword("VIRTUAL")) {
        statement.takeKeyword("TABLE");
        statement.takeWord(name);
        incident.set(Incident::FAIL_GENERAL, "Parse DDL: virtual table[" + name.text + "] keeps no records of its own!",
                     SOURCE, "parse", __LINE__);
        return nullptr;
    }
    // The column list runs to the last ')'; only table options may follow.
    const size_t close = flat.rfind(')');
    bool withoutRowid = false;
    if (!create || !statement.takeKeyword("TABLE") || (nameAt = statement.position(), !statement.takeWord(name)) ||
        !statement.startsWith('(') ||
        close == std::string::npos || close <= statement.position() ||
        !readTableOptions(DdlScanner(flat, close + 1, flat.size()), withoutRowid)) {
        incident.set(Incident::FAIL_GENERAL, "Parse DDL: getTableName[" + flat + "] from [" + createTableText + "]!",
                     SOURCE, "parse", __LINE__);
        return nullptr;
    }
    // A quoted name is kept as the schema table stores it, line breaks and
    // bars included: the flat text has blanks in their place.
    if (name.quoted)
        DdlScanner(createTableText, nameAt, createTableText.size()).takeWord(name);
    std::unique_ptr<Table> table(new Table(name.text));
    table->setWithoutRowid(withoutRowid);
    if (!table->parseColumns(DdlScanner(flat, statement.position() + 1, close), incident))
        return nullptr;
    incident.reset();
    return table.release();
}

Table *Table::parseOfRow(const std::string &tableName, const std::string &createTableText, Incident &incident)
{
    std::string mended;
    Table *table = parseOfRowMended(tableName, DeclarationMend::of(createTableText, mended) ? mended : createTableText,
                                    incident);
    // SQLite names a table by its schema row.
    if (table) {
        table->setTableName(tableName);
        table->mendDamagedWords();
    }
    return table;
}

void Table::mendDamagedWords()
{
    for (size_t i = 0; i < fields_.size(); ++i) {
        Field &field = fields_[i];
        std::string name = field.getFieldName();
        if (!Field::isIdentifier(name)) {
            std::replace_if(
                name.begin(), name.end(),
                [](char c) { return c == '\0' || !std::strchr(Field::WORD_CHARACTERS, c); }, '_');
            fieldIndex_.erase(field.getFieldName());
            field.setFieldName(name);
            fieldIndex_[name] = static_cast<uint32_t>(i);
        }
        // A type name one damaged byte from its spelling, a blank among
        // them ("T XT", which SQLite reads as a type of two words).
        for (const char *type : DeclarationMend::TYPE_NAMES) {
            if (SqliteDeclaration::oneDamagedByteFrom(field.typeText_, type)
                && Field::affinityOf(type) != field.typeAffinity_) {
                field.declaredType_ = field.typeText_ = type;
                field.typeAffinity_ = Field::affinityOf(type);
                break;
            }
        }
    }
}

Table *Table::parseOfRowMended(const std::string &tableName, const std::string &createTableText, Incident &incident)
{
    Incident own;
    Table *table = parse(createTableText, own);
    const size_t list = createTableText.find('(');
    if (table || list == std::string::npos) {
        incident = own;
        return table;
    }
    const std::string declared = "CREATE TABLE " + SqliteDeclaration::quoted(tableName) + " ";
    table = parse(declared + createTableText.substr(list), own);
    if (table) {
        incident = own;
        return table;
    }
    // A character no declaration holds (a damaged letter of a name, or a
    // blank) stands for the letter it was.
    std::string mended = createTableText.substr(list);
    std::replace_if(
        mended.begin(), mended.end(),
        [](char c) {
            const unsigned char byte = static_cast<unsigned char>(c);
            return byte < 0x80 && !std::isalnum(byte) && !std::strchr(DECLARATION_CHARACTERS, c);
        },
        '_');
    table = parse(declared + mended, own);
    if (table) {
        incident = own;
        return table;
    }
    return parseAsSqliteDeclares(tableName, createTableText, incident);
}

// A text SQLite takes in a form the carver's parser refuses (a default
// value of a name, a column of no type) is read as SQLite declares it: its
// columns, their types (none is a blob's), and its primary key.
Table *Table::parseAsSqliteDeclares(const std::string &tableName, const std::string &createTableText,
                                    Incident &incident)
{
    Declaration declaration;
    if (!SqliteDeclaration::of(createTableText, declaration))
        return parse(createTableText, incident);
    std::vector<std::string> keys;
    for (const DeclaredColumn &column : declaration.columns) {
        if (column.keyPlace > 0)
            keys.push_back(SqliteDeclaration::quoted(column.name));
    }
    std::string text = "CREATE TABLE " + SqliteDeclaration::quoted(tableName) + " (";
    for (const DeclaredColumn &column : declaration.columns) {
        text += SqliteDeclaration::quoted(column.name) + " " + (column.type.empty() ? "BLOB" : column.type);
        text += keys.size() == 1 && column.keyPlace > 0 ? " PRIMARY KEY, " : ", ";
    }
    text.erase(text.size() - 2);
    if (keys.size() > 1) {
        text += ", PRIMARY KEY (";
        for (const std::string &key : keys)
            text += key + (&key == &keys.back() ? ")" : ", ");
    }
    return parse(text + ")", incident);
}

bool Table::parseColumns(DdlScanner columns, Incident &incident)
{
    uint32_t position = 0;
    while (!columns.atEnd()) {
        // Table constraints (PRIMARY KEY(...), UNIQUE(...), CHECK(...),
        // FOREIGN KEY(...), with or without CONSTRAINT name) hold no column;
        // a primary key's columns are kept for the rowid alias.
        if (startsTableConstraint(columns)) {
            for (std::string &column : tableKeyColumns(columns))
                keyColumns_.push_back(std::move(column));
            columns.skipItem();
            continue;
        }
        std::unique_ptr<Field> field = Field::parseDefinition(columns, position, incident);
        if (!field)
            return false;
        pushBack(*field, incident);
        if (!incident.succeeded())
            return false;
        ++position;
    }
    return true;
}

} // namespace schema
} // namespace sqlite
} // namespace quelt
