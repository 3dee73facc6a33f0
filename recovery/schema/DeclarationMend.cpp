#include "schema/DeclarationMend.h"

#include "common/StringFacility.h"
#include "schema/DeclarationSearch.h"
#include "schema/DeclarationWords.h"
#include "schema/SqliteDeclaration.h"
#include "sqlite/SqliteConnection.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <vector>

namespace quelt {
namespace sqlite {
namespace schema {

using common::StringFacility;
using namespace declarationsearch;
using namespace declarationwords;


// SQLite's syntax check of a text, on a private database.
class DeclarationMend::Syntax {
public:
    Syntax() : db_(SqliteDeclaration::creationOnly()) {}

    static constexpr int ACCEPTED = -2;

    // ACCEPTED, else the offset where SQLite stopped (-1 where it does not
    // say).
    int refusedAt(const std::string &text) const
    {
        if (!db_)
            return -1;
        sqlite3_stmt *raw = nullptr;
        const char *tail = nullptr;
        const int prepare = sqlite3_prepare_v2(db_.get(), text.data(), static_cast<int>(text.size()), &raw, &tail);
        sqlite3_finalize(raw);
        if (prepare == SQLITE_OK && raw && tail
            && std::string(tail).find_first_not_of(" \t\n\f\r;") == std::string::npos)
            return ACCEPTED;
        if (prepare == SQLITE_OK)
            return -1;
        // A refusal for what the words mean is placed by what SQLite says:
        // it places a foreign key's at the table named, before the damage.
        const int place = placeOf(text, sqlite3_errmsg(db_.get()));
        return place >= 0 ? place : sqlite3_error_offset(db_.get());
    }

    // The name SQLite refused the last text refusedAt read for declaring
    // twice; empty for another refusal or none.
    std::string namedTwice() const
    {
        static const std::string DUPLICATE = "duplicate column name: ";
        if (!db_)
            return std::string();
        const std::string message = sqlite3_errmsg(db_.get());
        return message.compare(0, DUPLICATE.size(), DUPLICATE) == 0 ? message.substr(DUPLICATE.size()) : std::string();
    }

private:
    // Where the damage ends in a text SQLite refused for what its words
    // mean, which it names but places elsewhere or not at all; -1 for
    // another refusal.
    static int placeOf(const std::string &text, const std::string &message)
    {
        static const std::string UNKNOWN_OPTION = "unknown table option: ";
        static const std::string AUTOINCREMENT_MISPLACED = "AUTOINCREMENT is only allowed on an INTEGER PRIMARY KEY";
        static const std::string FOREIGN_KEY_ON = "foreign key on ";
        auto offset = [](size_t at) { return at == std::string::npos ? -1 : static_cast<int>(at); };
        if (message.compare(0, UNKNOWN_OPTION.size(), UNKNOWN_OPTION) == 0)
            return optionAt(text, message.substr(UNKNOWN_OPTION.size()));
        // The column's PRIMARY before its AUTOINCREMENT: what makes it no
        // INTEGER PRIMARY KEY lies about it.
        if (message == AUTOINCREMENT_MISPLACED) {
            const size_t autoincrement = wordAt(text, "AUTOINCREMENT");
            size_t primary = std::string::npos;
            for (size_t at = wordAt(text, "PRIMARY"); at < autoincrement; at = wordAt(text, "PRIMARY", at + 1))
                primary = at;
            return offset(primary != std::string::npos ? primary : autoincrement);
        }
        // "foreign key on handle_id should reference only one column of
        // table handle": the end of the column list its REFERENCES names.
        if (message.compare(0, FOREIGN_KEY_ON.size(), FOREIGN_KEY_ON) == 0) {
            const size_t end = message.find(' ', FOREIGN_KEY_ON.size());
            const std::string column = message.substr(FOREIGN_KEY_ON.size(), end - FOREIGN_KEY_ON.size());
            return offset(text.find(')', wordAt(text, "REFERENCES", columnAt(text, column))));
        }
        return -1;
    }

    // Where the word stands that SQLite read as an option after the column
    // list (a damaged byte closed the list early).
    static int optionAt(const std::string &text, const std::string &option)
    {
        for (size_t close = text.find(')'); close != std::string::npos; close = text.find(')', close + 1)) {
            const size_t at = text.find_first_not_of(" \t\n\v\f\r", close + 1);
            if (at != std::string::npos && text.compare(at, option.size(), option) == 0)
                return static_cast<int>(at);
        }
        return -1;
    }

    baseapi::SqliteConnection db_;
};

const char *const DeclarationMend::TYPE_NAMES[] = {"INTEGER", "INT", "TEXT", "BLOB", "REAL", "VARCHAR", "FLOAT",
                                                   "DOUBLE"};

bool DeclarationMend::of(const std::string &createTableText, std::string &mended)
{
    if (createTableText.size() > LONGEST_TEXT)
        return false;
    const Syntax syntax;
    const int refused = syntax.refusedAt(createTableText);
    const std::string twice = syntax.namedTwice();
    std::string taken = createTableText;
    if (refused != Syntax::ACCEPTED && !twiceNamedMended(syntax, twice, createTableText, taken)
        && !constraintNamesMended(syntax, createTableText, taken)
        && !syntaxMended(syntax, refused, createTableText, taken) && !joinedTypeMended(syntax, createTableText, taken)
        && !mergedColumnsMended(syntax, createTableText, taken))
        return false;
    // SQLite takes two merged columns, or refuses them for a constraint
    // that names the second.
    std::string split;
    if (refused == Syntax::ACCEPTED && mergedColumnsMended(syntax, taken, split))
        taken = std::move(split);
    // The other mends of a text SQLite takes look at its declaration.
    Declaration declaration;
    if (SqliteDeclaration::of(taken, declaration)) {
        splitJoinedTypes(syntax, declaration, taken);
        joinSplitNames(syntax, declaration, taken);
        keywordsOfColumnsJoined(syntax, declaration, taken);
    }
    if (taken == createTableText)
        return false;
    mended = std::move(taken);
    return true;
}

bool DeclarationMend::departs(const std::string &createTableText)
{
    std::string mended;
    Declaration taken;
    Declaration meant;
    if (!of(createTableText, mended) || !SqliteDeclaration::of(createTableText, taken)
        || !SqliteDeclaration::of(mended, meant))
        return false;
    return !std::equal(taken.columns.begin(), taken.columns.end(), meant.columns.begin(), meant.columns.end(),
                       [](const DeclaredColumn &left, const DeclaredColumn &right) { return left.name == right.name; });
}

void DeclarationMend::splitJoinedTypes(const Syntax &syntax, const Declaration &declaration,
                                  std::string &createTableText)
{
    for (const DeclaredColumn &column : declaration.columns) {
        if (!column.type.empty())
            continue;
        for (const char *type : TYPE_NAMES) {
            const size_t typeLength = std::strlen(type);
            if (column.name.size() <= typeLength + 1
                || !StringFacility::endsWith(column.name, type, true))
                continue;
            const size_t at = columnAt(createTableText, column.name);
            if (at == std::string::npos)
                continue;
            std::string candidate = createTableText;
            candidate[at + column.name.size() - typeLength - 1] = ' ';
            if (syntax.refusedAt(candidate) == Syntax::ACCEPTED)
                createTableText = std::move(candidate);
            break;
        }
    }
}

void DeclarationMend::joinSplitNames(const Syntax &syntax, const Declaration &declaration,
                                  std::string &createTableText)
{
    const auto &columns = declaration.columns;
    const auto typeless = std::count_if(columns.begin(), columns.end(),
                                        [](const DeclaredColumn &column) { return column.type.empty(); });
    // A name whose last letter, or the blank after it, became a comma, its
    // type read as the next column's name ("CreateTim, INTEGER DEFAULT 0",
    // "date,INTEGER"): two columns of no type, the second named as a type.
    auto namedAsType = [](const DeclaredColumn &column) { return column.type.empty() && isTypeName(column.name); };
    for (size_t i = 0; typeless == 2 && i + 1 < columns.size(); ++i) {
        if (!columns[i].type.empty() || !namedAsType(columns[i + 1]))
            continue;
        const size_t name = columnAt(createTableText, columns[i].name);
        const size_t after = name == std::string::npos ? name : name + columns[i].name.size();
        if (after == std::string::npos || createTableText.compare(after, 1, ",") != 0)
            return;
        // Its type right after the comma: the comma took the blank's place.
        std::string candidate = createTableText;
        const bool typeFollows = after + 1 < createTableText.size() && isWordByte(createTableText[after + 1]);
        candidate[after] = typeFollows ? ' ' : NAME_LETTER;
        if (syntax.refusedAt(candidate) == Syntax::ACCEPTED)
            createTableText = std::move(candidate);
        return;
    }
    for (size_t i = 0; typeless == 1 && i < columns.size(); ++i) {
        if (!columns[i].type.empty())
            continue;
        const size_t name = columnAt(createTableText, columns[i].name);
        if (name == std::string::npos)
            return;
        // The name split from its end ("Tab,eVer INTEGER"), or from the type
        // before it ("MesSvrID INT,GER DEFAULT 0").
        const size_t after = name + columns[i].name.size();
        const bool nameSplit = i + 1 < columns.size() && createTableText.compare(after, 1, ",") == 0
            && createTableText.compare(after + 1, columns[i + 1].name.size(), columns[i + 1].name) == 0;
        const bool typeSplit = i > 0 && !columns[i - 1].type.empty() && name > 1 && createTableText[name - 1] == ','
            && isWordByte(createTableText[name - 2]);
        if (!nameSplit && !typeSplit)
            return;
        std::string candidate = createTableText;
        candidate[nameSplit ? after : name - 1] = NAME_LETTER;
        if (syntax.refusedAt(candidate) == Syntax::ACCEPTED)
            createTableText = std::move(candidate);
        return;
    }
}

void DeclarationMend::keywordsOfColumnsJoined(const Syntax &syntax, const Declaration &declaration,
                                              std::string &createTableText)
{
    // A keyword or type name whose first letter became a comma ("UNIQUE
    // ,OT NULL", "TableVer ,NTEGER DEFAULT 1"): SQLite reads the rest of it
    // as one more column, named by the word's other letters.
    const std::vector<const char *> &words = keywordsAndTypes();
    for (size_t i = 1; i < declaration.columns.size(); ++i) {
        const std::string &name = declaration.columns[i].name;
        const auto keyword = std::find_if(words.begin(), words.end(), [&name](const char *word) {
            return std::strlen(word) == name.size() + 1 && StringFacility::caseInsensitiveCompare(word + 1, name);
        });
        const size_t at = keyword == words.end() ? std::string::npos : columnAt(createTableText, name);
        if (at == std::string::npos || at == 0 || createTableText[at - 1] != ',')
            continue;
        std::string candidate = createTableText;
        candidate[at - 1] = (*keyword)[0];
        Declaration mended;
        if (syntax.refusedAt(candidate) == Syntax::ACCEPTED && SqliteDeclaration::of(candidate, mended)
            && mended.columns.size() + 1 == declaration.columns.size()) {
            createTableText = std::move(candidate);
            return;
        }
    }
}

bool DeclarationMend::constraintNamesMended(const Syntax &syntax, const std::string &createTableText,
                                            std::string &mended)
{
    // The names of the table's UNIQUE and PRIMARY KEY constraints: the
    // words in the parentheses after either keyword.
    const std::vector<Token> tokens = tokensThrough(createTableText, createTableText.size());
    auto wordOf = [&](const Token &token) { return createTableText.substr(token.begin, token.end - token.begin); };
    for (size_t t = 0; t + 1 < tokens.size(); ++t) {
        const std::string keyword = wordOf(tokens[t]);
        if (!StringFacility::caseInsensitiveCompare(keyword, "UNIQUE") && !StringFacility::caseInsensitiveCompare(keyword, "KEY"))
            continue;
        if (createTableText[tokens[t + 1].begin] != '(')
            continue;
        for (size_t n = t + 2; n < tokens.size() && createTableText[tokens[n].begin] != ')'; ++n) {
            if (!tokens[n].word)
                continue;
            std::string candidate = createTableText;
            if (nameMended(wordOf(tokens[n]), tokens[t].begin, tokens[n], candidate)
                && syntax.refusedAt(candidate) == Syntax::ACCEPTED) {
                mended = std::move(candidate);
                return true;
            }
        }
    }
    return false;
}

bool DeclarationMend::twiceNamedMended(const Syntax &syntax, const std::string &twice,
                                       const std::string &createTableText, std::string &mended)
{
    // A name a damaged letter split in two by a comma, or by a closing
    // parenthesis that ends the column list there, one of whose parts is
    // another column's name ("date INTEGER, date,read INTEGER", "date)read
    // INTEGER"), or a
    // name whose last letter became a comma, its type read as a column of
    // the type's name, which another column has ("subjec, TEXT" beside
    // "text TEXT"), or a name split in two by a blank, its first part
    // another column's name, its second read as a type ("account\fguid
    // TEXT" beside "account"): SQLite names that word as declared twice.
    // Each place the word lies, joined to a word before or after it by a
    // comma, or after such a comma and a blank, or to a word after it that
    // is no type by a blank, is tried.
    if (twice.empty())
        return false;
    size_t tried = 0;
    auto taken = [&](size_t separator) {
        ++tried;
        std::string candidate = createTableText;
        candidate[separator] = NAME_LETTER;
        if (syntax.refusedAt(candidate) != Syntax::ACCEPTED)
            return false;
        mended = std::move(candidate);
        return true;
    };
    auto between = [&](size_t separator, size_t after) {
        return separator > 0 && after < createTableText.size() && isWordByte(createTableText[separator - 1])
            && isWordByte(createTableText[after]);
    };
    // A comma after a type or keyword parts two columns, or a column from
    // its constraint, as the phone wrote it; a column may be named as a
    // type is ("text").
    auto commaJoined = [&](size_t comma, bool blankAfter) {
        const size_t after = comma + (blankAfter ? 2 : 1);
        const char separator = createTableText[comma];
        return between(comma, after) && (separator == ',' || (separator == ')' && !blankAfter))
            && (!blankAfter || createTableText[comma + 1] == ' ')
            && (atNamePlace(createTableText, comma) || !isKeyword(wordTo(createTableText, comma))) && taken(comma);
    };
    auto blankJoined = [&](size_t blank) {
        return between(blank, blank + 1) && std::isspace(static_cast<unsigned char>(createTableText[blank]))
            && !isKeyword(wordFrom(createTableText, blank + 1)) && taken(blank);
    };
    for (size_t at = wordAt(createTableText, twice); at != std::string::npos && tried < MOST_CANDIDATES;
         at = wordAt(createTableText, twice, at + 1)) {
        const size_t end = at + twice.size();
        if (commaJoined(end, false) || blankJoined(end) || (at > 0 && commaJoined(at - 1, false))
            || (at > 1 && commaJoined(at - 2, true)))
            return true;
    }
    return false;
}

bool DeclarationMend::joinedTypeMended(const Syntax &syntax, const std::string &createTableText, std::string &mended)
{
    // SQLite may refuse such a text for what follows the column list (a
    // constraint naming the column): the column's place tells it instead.
    const std::vector<Token> tokens = tokensThrough(createTableText, createTableText.size());
    for (size_t t = 1; t < tokens.size(); ++t) {
        const char before = createTableText[tokens[t - 1].begin];
        if (!tokens[t].word || tokens[t - 1].word || (before != '(' && before != ','))
            continue;
        const std::string word = createTableText.substr(tokens[t].begin, tokens[t].end - tokens[t].begin);
        for (const char *type : TYPE_NAMES) {
            const size_t typeLength = std::strlen(type);
            if (word.size() <= typeLength + 1 || !StringFacility::endsWith(word, type, true))
                continue;
            std::string candidate = createTableText;
            candidate[tokens[t].end - typeLength - 1] = ' ';
            if (syntax.refusedAt(candidate) == Syntax::ACCEPTED) {
                mended = std::move(candidate);
                return true;
            }
        }
    }
    return false;
}

bool DeclarationMend::mergedColumnsMended(const Syntax &syntax, const std::string &createTableText,
                                          std::string &mended)
{
    const std::vector<Token> tokens = tokensThrough(createTableText, createTableText.size());
    auto wordOf = [&](size_t t) { return createTableText.substr(tokens[t].begin, tokens[t].end - tokens[t].begin); };
    // A column's name, then a type name, a name and a type name: the
    // separator after the first type name (a blank, or a byte that ends it
    // one byte too long) was a comma.
    for (size_t t = 2; t + 2 < tokens.size(); ++t) {
        const char before = createTableText[tokens[t - 2].begin];
        if ((before != '(' && before != ',') || tokens[t - 2].word || !tokens[t - 1].word || !tokens[t].word
            || !tokens[t + 1].word || !tokens[t + 2].word || !isTypeName(wordOf(t + 2)))
            continue;
        const std::string first = wordOf(t);
        const bool whole = isTypeName(first);
        if (!whole && !isTypeName(first.substr(0, first.size() - 1)))
            continue;
        std::string candidate = createTableText;
        candidate[tokens[t].end - (whole ? 0 : 1)] = ',';
        if (syntax.refusedAt(candidate) == Syntax::ACCEPTED) {
            mended = std::move(candidate);
            return true;
        }
    }
    return false;
}


bool DeclarationMend::syntaxMended(const Syntax &syntax, int refused, const std::string &createTableText,
                                   std::string &mended)
{
    // A candidate SQLite refuses may still name a constraint's column
    // otherwise than the column (the damaged byte was in a name). One that
    // leaves a column of no type, or of a type no type name gives, is kept
    // for want of a better: a separator put in the wrong place makes one
    // ("er,or_INTEGER" for "error INTEGER", "UNIQUE_ id TEXT" for
    // "AUTOINCREMENT UNIQUE, id TEXT", "ON_DELETE CASCADE" for "(ROWID)
    // ON DELETE CASCADE").
    size_t tried = 0;
    std::string fallback;
    auto taken = [&](std::string candidate) {
        if (++tried > MOST_CANDIDATES)
            return false;
        if (syntax.refusedAt(candidate) != Syntax::ACCEPTED)
            return constraintNamesMended(syntax, candidate, mended);
        if (!everyColumnPlainlyTyped(candidate)) {
            if (fallback.empty())
                fallback = std::move(candidate);
            return false;
        }
        mended = std::move(candidate);
        return true;
    };
    if (syntaxSought(createTableText, refused, taken))
        return true;
    if (fallback.empty())
        return false;
    mended = std::move(fallback);
    return true;
}

} // namespace schema
} // namespace sqlite
} // namespace quelt
