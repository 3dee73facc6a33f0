#ifndef QUELT_SQLITE_SCHEMA_DDLSCANNER_H
#define QUELT_SQLITE_SCHEMA_DDLSCANNER_H

#include <cstddef>
#include <string>
#include <vector>

namespace quelt {
namespace sqlite {
namespace schema {

// Reads a stretch of CREATE TABLE text from the front, one word or symbol at
// a time. Blanks are space, tab, line feed, vertical tab, form feed and
// carriage return. Every read either takes what it matched (and the blanks after it)
// or leaves the position where it was, so a failure can quote the unread
// rest. Each character is looked at a bounded number of times: the cost is
// linear in the text's length.
class DdlScanner {
public:
    // A name or keyword; a quoted name comes without its quotes.
    struct Word {
        std::string text;
        bool quoted = false;
    };

    // Reads text[begin, end); the text must outlive the scanner.
    DdlScanner(const std::string &text, size_t begin, size_t end);

    size_t position() const { return position_; }
    // The unread text.
    std::string rest() const { return text_.substr(position_, end_ - position_); }
    // Nothing but blanks left.
    bool atEnd() const;

    // Drops the given characters from both ends of the unread text.
    void trim(const char *characters);
    // Blanks, then c, then blanks.
    bool takeSymbol(char c);
    // Blanks, a bare word or a name in "double", [square], `back` or 'single'
    // quotes, blanks.
    bool takeWord(Word &word);
    // takeWord for an unquoted word equal to keyword in any case.
    bool takeKeyword(const char *keyword);
    // The unquoted word that comes next, without taking it; empty if none.
    std::string peekKeyword() const;
    // Blanks, "(", names and numbers separated by commas or blanks, ")",
    // blanks. The pieces are split at commas, spaces and tabs.
    bool takeParameters(std::vector<std::string> &pieces);
    // Blanks, an optional sign ('-', '|' or '+'), digits and points, blanks.
    bool takeNumber(std::string &number);
    // The unread text starts with c.
    bool startsWith(char c) const { return position_ < end_ && text_[position_] == c; }
    // Takes the quoted text that starts here, quotes kept; inside it a
    // doubled quote stands for one.
    bool takeQuotedLiteral(std::string &literal);
    // Takes prefix, compared in any case, with no blanks before it.
    bool takePrefix(const char *prefix);
    // Takes the rest of a list item: up to and including the next comma
    // outside parentheses and quotes, or everything.
    void skipItem();

private:
    // Position just after the quoted name that opens at from, or npos.
    size_t quotedEnd(size_t from, std::string *unquoted) const;
    size_t blanksEnd(size_t from) const;

    const std::string &text_;
    size_t position_;
    size_t end_;
};

} // namespace schema
} // namespace sqlite
} // namespace quelt

#endif
