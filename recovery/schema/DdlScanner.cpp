#include "schema/DdlScanner.h"

#include <cstring>

#include "common/StringFacility.h"

namespace quelt {
namespace sqlite {
namespace schema {

using common::StringFacility;

namespace {
const char *const BLANKS = " \t\n\v\f\r";
const char *const PIECE_SEPARATORS = ", \t";

bool isBlank(char c)
{
    return c != '\0' && std::strchr(BLANKS, c) != nullptr;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The characters of an unquoted name, as SQLite's tokenizer has them: ASCII
// letters and digits, '_', '$', and every byte of a multi-byte UTF-8
// character.
bool isWordCharacter(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || isDigit(c) || c == '_' || c == '$' || u >= 0x80;
}

bool opensQuote(char c)
{
    return c == '"' || c == '\'' || c == '`' || c == '[';
}
} // namespace

DdlScanner::DdlScanner(const std::string &text, size_t begin, size_t end) : text_(text), position_(begin), end_(end)
{
}

size_t DdlScanner::blanksEnd(size_t from) const
{
    while (from < end_ && isBlank(text_[from]))
        ++from;
    return from;
}

bool DdlScanner::atEnd() const
{
    return blanksEnd(position_) == end_;
}

void DdlScanner::trim(const char *characters)
{
    auto listed = [characters](char c) { return c != '\0' && std::strchr(characters, c) != nullptr; };
    while (position_ < end_ && listed(text_[position_]))
        ++position_;
    while (end_ > position_ && listed(text_[end_ - 1]))
        --end_;
}

bool DdlScanner::takeSymbol(char c)
{
    size_t at = blanksEnd(position_);
    if (at == end_ || text_[at] != c)
        return false;
    position_ = blanksEnd(at + 1);
    return true;
}

// Inside "...", `...` and '...' a doubled quote stands for one; [...] ends
// at the first ']'.
size_t DdlScanner::quotedEnd(size_t from, std::string *unquoted) const
{
    const char close = text_[from] == '[' ? ']' : text_[from];
    for (size_t at = from + 1; at < end_; ++at) {
        if (text_[at] != close) {
            if (unquoted)
                unquoted->push_back(text_[at]);
            continue;
        }
        if (close == ']' || at + 1 == end_ || text_[at + 1] != close)
            return at + 1;
        if (unquoted)
            unquoted->push_back(close);
        ++at;
    }
    return std::string::npos;
}

bool DdlScanner::takeWord(Word &word)
{
    size_t start = blanksEnd(position_);
    if (start == end_)
        return false;
    size_t after = start;
    std::string text;
    if (opensQuote(text_[start])) {
        after = quotedEnd(start, &text);
        if (after == std::string::npos)
            return false;
    } else {
        while (after < end_ && isWordCharacter(text_[after]))
            ++after;
        if (after == start)
            return false;
        text = text_.substr(start, after - start);
    }
    word.text = std::move(text);
    word.quoted = opensQuote(text_[start]);
    position_ = blanksEnd(after);
    return true;
}

bool DdlScanner::takeKeyword(const char *keyword)
{
    const size_t start = position_;
    Word word;
    if (takeWord(word) && !word.quoted && StringFacility::caseInsensitiveCompare(word.text, keyword))
        return true;
    position_ = start;
    return false;
}

std::string DdlScanner::peekKeyword() const
{
    size_t start = blanksEnd(position_);
    size_t after = start;
    while (after < end_ && isWordCharacter(text_[after]))
        ++after;
    return text_.substr(start, after - start);
}

bool DdlScanner::takeParameters(std::vector<std::string> &pieces)
{
    size_t open = blanksEnd(position_);
    if (open == end_ || text_[open] != '(')
        return false;
    size_t close = open + 1;
    while (close < end_ && text_[close] != ')') {
        char c = text_[close];
        if (opensQuote(c)) {
            close = quotedEnd(close, nullptr);
            if (close == std::string::npos)
                return false;
        } else if (isWordCharacter(c) || isBlank(c) || c == ',') {
            ++close;
        } else {
            return false;
        }
    }
    if (close == end_ || close == open + 1)
        return false;
    // Blanks after "(" are dropped, but a list of nothing but blanks keeps
    // its last one, which is no piece unless it is a vertical tab, form feed
    // or line break.
    size_t at = open + 1;
    while (at + 1 < close && isBlank(text_[at]))
        ++at;
    pieces.clear();
    std::string piece;
    while (at < close) {
        char c = text_[at];
        if (opensQuote(c)) {
            at = quotedEnd(at, &piece);
            continue;
        }
        if (std::strchr(PIECE_SEPARATORS, c)) {
            if (!piece.empty())
                pieces.push_back(std::move(piece));
            piece.clear();
        } else {
            piece.push_back(c);
        }
        ++at;
    }
    if (!piece.empty())
        pieces.push_back(std::move(piece));
    position_ = blanksEnd(close + 1);
    return true;
}

bool DdlScanner::takeNumber(std::string &number)
{
    size_t start = blanksEnd(position_);
    size_t after = start;
    if (after < end_ && (text_[after] == '-' || text_[after] == '|' || text_[after] == '+'))
        ++after;
    size_t digits = after;
    while (after < end_ && (isDigit(text_[after]) || text_[after] == '.'))
        ++after;
    if (after == digits)
        return false;
    number = text_.substr(start, after - start);
    position_ = blanksEnd(after);
    return true;
}

bool DdlScanner::takeQuotedLiteral(std::string &literal)
{
    if (position_ == end_)
        return false;
    const char quote = text_[position_];
    size_t close = text_.find(quote, position_ + 1);
    while (close != std::string::npos && close + 1 < end_ && text_[close + 1] == quote)
        close = text_.find(quote, close + 2);
    if (close == std::string::npos || close >= end_)
        return false;
    literal = text_.substr(position_, close + 1 - position_);
    position_ = close + 1;
    return true;
}

bool DdlScanner::takePrefix(const char *prefix)
{
    size_t length = std::strlen(prefix);
    if (end_ - position_ < length || !StringFacility::caseInsensitiveCompare(text_.substr(position_, length), prefix))
        return false;
    position_ += length;
    return true;
}

void DdlScanner::skipItem()
{
    size_t depth = 0;
    for (size_t at = position_; at < end_; ++at) {
        char c = text_[at];
        if (opensQuote(c)) {
            at = text_.find(c == '[' ? ']' : c, at + 1);
            if (at == std::string::npos || at >= end_)
                break;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && depth > 0) {
            --depth;
        } else if (c == ',' && depth == 0) {
            position_ = at + 1;
            return;
        }
    }
    position_ = end_;
}

} // namespace schema
} // namespace sqlite
} // namespace quelt
