#include "schema/DeclarationMend.h"

#include "common/StringFacility.h"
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

namespace {

// The words of a column list and its table's options, besides type names.
const char *const KEYWORDS[] = {
    "CREATE",  "TABLE",   "PRIMARY", "KEY",     "AUTOINCREMENT", "UNIQUE",   "NOT",      "NULL",     "DEFAULT",
    "CHECK",   "COLLATE", "REFERENCES", "FOREIGN", "CONSTRAINT",  "ON",      "DELETE",   "UPDATE",   "CASCADE",
    "RESTRICT", "ACTION", "NO",      "SET",     "ASC",           "DESC",     "CONFLICT", "REPLACE",  "WITHOUT",
    "ROWID"};

// What another character may stand for where a text's syntax broke.
const char SEPARATORS[] = {',', ' ', '(', ')'};
// What stands for a damaged letter of a name.
const char NAME_LETTER = '_';

// The words SQLite read before where it stopped that a mend is sought in.
const size_t WORDS_BEFORE = 3;
// And the bytes before it, at most: a hostile text's long words cost no
// more.
const size_t MEND_REACH = 96;
// The candidates SQLite checks at most for one text: a hostile text's many
// words cost no more.
const size_t MOST_CANDIDATES = 256;
// Real declarations are far shorter; the carver's parser refuses longer.
const size_t LONGEST_TEXT = 64 * 1024;

struct Token {
    size_t begin;
    size_t end;
    bool word;
};

bool isWordByte(char c)
{
    const unsigned char byte = static_cast<unsigned char>(c);
    return std::isalnum(byte) || c == '_' || c == '$' || byte >= 0x80;
}

// Whether SQLite reads a byte as a blank: a vertical tab it does not.
bool isSqlBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// The text's tokens through the one at offset and the next: runs of word
// bytes, and every other byte but a blank alone.
std::vector<Token> tokensThrough(const std::string &text, size_t offset)
{
    std::vector<Token> tokens;
    size_t at = 0;
    while (at < text.size()) {
        if (isSqlBlank(text[at])) {
            ++at;
            continue;
        }
        if (tokens.size() > 1 && tokens[tokens.size() - 2].end > offset)
            break;
        size_t end = at + 1;
        const bool word = isWordByte(text[at]);
        while (word && end < text.size() && isWordByte(text[end]))
            ++end;
        tokens.push_back({at, end, word});
        at = end;
    }
    return tokens;
}

// The run of word bytes from at on.
std::string wordFrom(const std::string &text, size_t at)
{
    size_t end = at;
    while (end < text.size() && isWordByte(text[end]))
        ++end;
    return text.substr(at, end - at);
}

// Where the run of word bytes that ends at end begins.
size_t wordBegin(const std::string &text, size_t end)
{
    size_t begin = end;
    while (begin > 0 && isWordByte(text[begin - 1]))
        --begin;
    return begin;
}

// The run of word bytes that ends at end.
std::string wordTo(const std::string &text, size_t end)
{
    const size_t begin = wordBegin(text, end);
    return text.substr(begin, end - begin);
}

// Whether the run of word bytes that ends at end stands where a column's
// name does: first after the opening parenthesis or a comma.
bool atNamePlace(const std::string &text, size_t end)
{
    size_t before = wordBegin(text, end);
    while (before > 0 && std::isspace(static_cast<unsigned char>(text[before - 1])))
        --before;
    return before > 0 && (text[before - 1] == '(' || text[before - 1] == ',');
}

// The keywords and type names a mend spells again.
const std::vector<const char *> &keywordsAndTypes()
{
    static const std::vector<const char *> keywords = [] {
        std::vector<const char *> words(std::begin(KEYWORDS), std::end(KEYWORDS));
        words.insert(words.end(), std::begin(DeclarationMend::TYPE_NAMES), std::end(DeclarationMend::TYPE_NAMES));
        return words;
    }();
    return keywords;
}

bool isKeyword(const std::string &word)
{
    const std::vector<const char *> &keywords = keywordsAndTypes();
    return std::any_of(keywords.begin(), keywords.end(),
                       [&word](const char *keyword) { return StringFacility::caseInsensitiveCompare(word, keyword); });
}

bool isTypeName(const std::string &word)
{
    return std::any_of(std::begin(DeclarationMend::TYPE_NAMES), std::end(DeclarationMend::TYPE_NAMES),
                       [&word](const char *type) { return StringFacility::caseInsensitiveCompare(word, type); });
}

// Where a name stands in a text as a whole word, from `from` on, or npos;
// in either case, as SQLite compares names.
size_t wordAt(const std::string &text, const std::string &name, size_t from = 0)
{
    const auto sameLetter = [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    };
    if (name.empty() || from >= text.size())
        return std::string::npos;
    for (auto found = std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), name.begin(),
                                  name.end(), sameLetter);
         found != text.end(); found = std::search(found + 1, text.end(), name.begin(), name.end(), sameLetter)) {
        const size_t at = static_cast<size_t>(found - text.begin());
        const size_t end = at + name.size();
        if ((at == 0 || !isWordByte(text[at - 1])) && (end == text.size() || !isWordByte(text[end])))
            return at;
    }
    return std::string::npos;
}

// Where a column's name stands in a text as a whole word: in the column
// list, past the table's name (the chat table's column "chat_identifier"
// cut to "chat").
size_t columnAt(const std::string &text, const std::string &name)
{
    const size_t list = text.find('(');
    return list == std::string::npos ? list : wordAt(text, name, list);
}

// A keyword or type name one byte from its spelling, among the tokens from
// first on, spelled again where SQLite takes the text so mended.
template <typename Taken>
bool keywordMended(const std::string &createTableText, const std::vector<Token> &tokens, size_t first,
                   const Taken &taken)
{
    const std::vector<const char *> &keywords = keywordsAndTypes();
    for (size_t t = tokens.size(); t-- > first;) {
        if (!tokens[t].word)
            continue;
        // A word, or a word and the byte before or after it (a letter
        // damaged into a sign or a blank), or two words and the one byte
        // between them (a letter damaged into a blank or a sign that parts
        // them).
        const size_t begin = tokens[t].begin;
        const size_t end = tokens[t].end;
        const size_t size = createTableText.size();
        size_t joinedBegin = begin;
        if (begin > 1 && !isWordByte(createTableText[begin - 1]) && isWordByte(createTableText[begin - 2])) {
            joinedBegin = begin - 2;
            while (joinedBegin > 0 && isWordByte(createTableText[joinedBegin - 1]))
                --joinedBegin;
        }
        size_t joinedEnd = end;
        if (end + 1 < size && !isWordByte(createTableText[end]) && isWordByte(createTableText[end + 1])) {
            joinedEnd = end + 2;
            while (joinedEnd < size && isWordByte(createTableText[joinedEnd]))
                ++joinedEnd;
        }
        const size_t spans[][2] = {{begin, end},       {begin - (begin > 0), end}, {begin, end + (end < size)},
                                   {joinedBegin, end}, {begin, joinedEnd}};
        for (const auto &span : spans) {
            const std::string word = createTableText.substr(span[0], span[1] - span[0]);
            for (const char *keyword : keywords) {
                if (StringFacility::caseInsensitiveCompare(word, keyword)
                    || !StringFacility::withinOneByte(word, keyword))
                    continue;
                std::string candidate = createTableText;
                candidate.replace(span[0], word.size(), keyword);
                if (taken(std::move(candidate)))
                    return true;
            }
        }
        // Two words joined by a blank damaged into a word's byte
        // ("INTEGER$PRIMARY"), or a table constraint's keyword joined so to
        // the first column it names ("UNIQUE8chat_id").
        const std::string word = createTableText.substr(begin, end - begin);
        for (const char *keyword : keywords) {
            const size_t length = std::strlen(keyword);
            if (word.size() <= length + 1 || !StringFacility::caseInsensitiveCompare(word.substr(0, length), keyword))
                continue;
            const std::string rest = word.substr(length + 1);
            const bool constraint = (!std::strcmp(keyword, "UNIQUE") || !std::strcmp(keyword, "KEY"))
                && wordAt(createTableText.substr(0, begin), rest) != std::string::npos;
            std::string candidate = createTableText;
            candidate[begin + length] = constraint ? '(' : ' ';
            if ((constraint || isKeyword(rest)) && taken(std::move(candidate)))
                return true;
        }
    }
    return false;
}

// Whether a word ends a column's declaration: a keyword, a type name or a
// number.
bool endsDeclaration(const std::string &word)
{
    return !word.empty()
        && (isKeyword(word)
            || std::all_of(word.begin(), word.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }));
}

// The closing parenthesis of a text whose last word, at last, ends a
// column's declaration: the blank after that word, or the word's last byte
// where the word ends one without it.
template <typename Taken>
bool closingMended(const std::string &createTableText, size_t last, const Taken &taken)
{
    const std::string word = wordTo(createTableText, last + 1);
    std::string candidate = createTableText;
    if (last + 1 < createTableText.size() && endsDeclaration(word)) {
        candidate[last + 1] = ')';
        return taken(std::move(candidate));
    }
    // A word cut short of a keyword ("INTE") is no damaged one.
    const auto &keywords = keywordsAndTypes();
    const bool keywordBegun = std::any_of(keywords.begin(), keywords.end(), [&word](const char *keyword) {
        return std::strlen(keyword) > word.size() && StringFacility::caseInsensitiveCompare(std::string(keyword, word.size()), word);
    });
    if (keywordBegun || !endsDeclaration(word.substr(0, word.size() - 1)))
        return false;
    candidate[last] = ')';
    return taken(std::move(candidate));
}

bool nameMended(const std::string &name, size_t before, const Token &token, std::string &text)
{
    // A constraint's name that no column declares, and the one run of
    // bytes between blanks before the constraint one byte from it, which
    // is that column's name: a damaged byte in either.
    if (wordAt(text.substr(0, before), name) != std::string::npos)
        return false;
    size_t found = 0;
    std::string run;
    for (size_t at = 1; at < before; ++at) {
        if (!std::isspace(static_cast<unsigned char>(text[at - 1])) && text[at - 1] != '(' && text[at - 1] != ',')
            continue;
        const size_t end = std::min(text.find_first_of(" \t\n\v\f\r", at), before);
        if (!SqliteDeclaration::oneDamagedByteFrom(text.substr(at, end - at), name))
            continue;
        if (!run.empty())
            return false;
        found = at;
        run = text.substr(at, end - at);
    }
    if (run.empty())
        return false;
    // A run of a name's bytes alone is the column's name as declared: the
    // constraint names it so; else the run is the damaged one.
    if (std::all_of(run.begin(), run.end(), isWordByte))
        text.replace(token.begin, name.size(), run);
    else
        text.replace(found, run.size(), name);
    return true;
}

} // namespace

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

namespace {

// Whether every column of a text has a type name for its type, with a
// size or none ("VARCHAR(16)"), as the phone declares them.
bool everyColumnPlainlyTyped(const std::string &createTableText)
{
    auto plain = [](const DeclaredColumn &column) {
        std::string word = column.type.substr(0, column.type.find('('));
        word.erase(word.find_last_not_of(" \t\n\v\f\r") + 1);
        return isTypeName(word);
    };
    Declaration declaration;
    return SqliteDeclaration::of(createTableText, declaration)
        && std::all_of(declaration.columns.begin(), declaration.columns.end(), plain);
}

// The search for a mend where SQLite stopped reading the text.
template <typename Taken>
bool syntaxSought(const std::string &createTableText, int refused, const Taken &taken)
{
    // A NUL ends SQLite's read of a text without saying where.
    const size_t nul = createTableText.find('\0');
    const size_t stopped = nul != std::string::npos ? nul
        : refused >= 0                              ? static_cast<size_t>(refused)
                                                    : createTableText.size();
    // A text that stops inside a word wanted more: it was cut short, not
    // damaged in one byte; but where its last word ends a column's
    // declaration (a keyword, a type name or a number), the closing
    // parenthesis after it may have become a blank, or a letter of it.
    const size_t last = createTableText.find_last_not_of(" \t\n\v\f\r;");
    if (stopped >= createTableText.size() && (last == std::string::npos || isWordByte(createTableText[last])))
        return last != std::string::npos && closingMended(createTableText, last, taken);
    const std::vector<Token> tokens = tokensThrough(createTableText, stopped);
    // The tokens sought in: the one after where SQLite stopped, that one,
    // and the few before it; and a word the first of them is joined to, a
    // keyword's letter become a sign ("DEFAUL( 0, service_center": SQLite
    // reads a type's size and stops at the name).
    const size_t sought = WORDS_BEFORE + 2;
    size_t first = tokens.size() > sought ? tokens.size() - sought : 0;
    if (first > 0 && tokens[first - 1].word && !tokens[first].word && tokens[first - 1].end == tokens[first].begin)
        --first;
    // A text SQLite refuses for what its words mean, not for its syntax,
    // where neither it nor what it says places the damage (a table of two
    // primary keys): a keyword is sought in all of it.
    const bool meaning = refused < 0 && nul == std::string::npos;
    if (keywordMended(createTableText, tokens, meaning ? 0 : first, taken))
        return true;
    // A token's own bytes, then the blanks before it (a separator damaged
    // into a blank). A byte before a word's byte, after another or a
    // blank, is first taken for a damaged letter of a name (after a
    // separator, for a damaged blank); a comma never follows a blank.
    auto isBlank = [&createTableText](size_t at) {
        return std::isspace(static_cast<unsigned char>(createTableText[at])) != 0;
    };
    auto withinWord = [&](size_t at) {
        return at > 0 && at + 1 < createTableText.size() && isWordByte(createTableText[at + 1])
            && (isWordByte(createTableText[at - 1]) || isBlank(at - 1));
    };
    // Or, before a blank, the last byte of a name (no keyword, type name or
    // number).
    auto endsName = [&](size_t at) {
        if (at == 0 || at + 1 >= createTableText.size() || !isBlank(at + 1) || !isWordByte(createTableText[at - 1]))
            return false;
        const std::string word = wordTo(createTableText, at);
        return !std::isdigit(static_cast<unsigned char>(word[0])) && !isKeyword(word);
    };
    auto mendedAt = [&](size_t at) {
        std::string replacements(SEPARATORS, sizeof SEPARATORS);
        // Between two words, a blank before a comma: the phone writes a
        // blank after every comma.
        if (withinWord(at) && isWordByte(createTableText[at - 1]))
            std::swap(replacements[0], replacements[1]);
        replacements.insert(withinWord(at) || endsName(at) ? 0 : replacements.size(), 1, NAME_LETTER);
        for (char replacement : replacements) {
            if (createTableText[at] == replacement || (replacement == ',' && at > 0 && isBlank(at - 1)))
                continue;
            std::string candidate = createTableText;
            candidate[at] = replacement;
            if (taken(std::move(candidate)))
                return true;
        }
        return false;
    };
    const size_t reach = stopped > MEND_REACH ? stopped - MEND_REACH : 0;
    for (size_t t = tokens.size(); t-- > first;) {
        const size_t from = std::max(t > 0 ? tokens[t - 1].end : 0, reach);
        for (size_t at = tokens[t].end; at-- > from;) {
            if (mendedAt(at))
                return true;
        }
    }
    return false;
}

} // namespace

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
