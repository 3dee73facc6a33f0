#include "schema/DeclarationWords.h"

#include "common/StringFacility.h"
#include "schema/DeclarationMend.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>

namespace quelt {
namespace sqlite {
namespace schema {
namespace declarationwords {

using common::StringFacility;

namespace {

// The words of a column list and its table's options, besides type names.
const char *const KEYWORDS[] = {
    "CREATE",  "TABLE",   "PRIMARY", "KEY",     "AUTOINCREMENT", "UNIQUE",   "NOT",      "NULL",     "DEFAULT",
    "CHECK",   "COLLATE", "REFERENCES", "FOREIGN", "CONSTRAINT",  "ON",      "DELETE",   "UPDATE",   "CASCADE",
    "RESTRICT", "ACTION", "NO",      "SET",     "ASC",           "DESC",     "CONFLICT", "REPLACE",  "WITHOUT",
    "ROWID"};


} // namespace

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
size_t wordAt(const std::string &text, const std::string &name, size_t from)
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

// Whether a word ends a column's declaration: a keyword, a type name or a
// number.
bool endsDeclaration(const std::string &word)
{
    return !word.empty()
        && (isKeyword(word)
            || std::all_of(word.begin(), word.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }));
}

} // namespace declarationwords
} // namespace schema
} // namespace sqlite
} // namespace quelt
