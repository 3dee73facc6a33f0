#ifndef QUELT_SQLITE_SCHEMA_DECLARATIONWORDS_H
#define QUELT_SQLITE_SCHEMA_DECLARATIONWORDS_H

// The words of a CREATE TABLE text as SQLite's tokenizer reads them, and
// the keywords and type names a declaration spells: what the mends of a
// damaged declaration (DeclarationMend) look for.
#include <cstddef>
#include <string>
#include <vector>

namespace quelt {
namespace sqlite {
namespace schema {
namespace declarationwords {

struct Token {
    size_t begin;
    size_t end;
    bool word;
};

bool isWordByte(char c);

// Whether SQLite reads a byte as a blank: a vertical tab it does not.
bool isSqlBlank(char c);

// The text's tokens through the one at offset and the next: runs of word
// bytes, and every other byte but a blank alone.
std::vector<Token> tokensThrough(const std::string &text, size_t offset);

// The run of word bytes from at on.
std::string wordFrom(const std::string &text, size_t at);

// Where the run of word bytes that ends at end begins.
size_t wordBegin(const std::string &text, size_t end);

// The run of word bytes that ends at end.
std::string wordTo(const std::string &text, size_t end);

// Whether the run of word bytes that ends at end stands where a column's
// name does: first after the opening parenthesis or a comma.
bool atNamePlace(const std::string &text, size_t end);

// The keywords and type names a mend spells again.
const std::vector<const char *> &keywordsAndTypes();

bool isKeyword(const std::string &word);

bool isTypeName(const std::string &word);

// Where a name stands in a text as a whole word, from `from` on, or npos;
// in either case, as SQLite compares names.
size_t wordAt(const std::string &text, const std::string &name, size_t from = 0);

// Where a column's name stands in a text as a whole word: in the column
// list, past the table's name (the chat table's column "chat_identifier"
// cut to "chat").
size_t columnAt(const std::string &text, const std::string &name);

// Whether a word ends a column's declaration: a keyword, a type name or a
// number.
bool endsDeclaration(const std::string &word);
} // namespace declarationwords
} // namespace schema
} // namespace sqlite
} // namespace quelt

#endif
