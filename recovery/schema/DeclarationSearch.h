#ifndef QUELT_SQLITE_SCHEMA_DECLARATIONSEARCH_H
#define QUELT_SQLITE_SCHEMA_DECLARATIONSEARCH_H

// The search for the one damaged byte of a CREATE TABLE text where SQLite
// stopped reading it: a keyword, a type name, a closing parenthesis or a
// name spelled again, each candidate handed to `taken`, which tells
// whether SQLite takes the text so mended.
#include "common/StringFacility.h"
#include "schema/DeclarationWords.h"
#include "schema/SqliteDeclaration.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace quelt {
namespace sqlite {
namespace schema {
namespace declarationsearch {

using common::StringFacility;
using namespace declarationwords;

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

inline bool nameMended(const std::string &name, size_t before, const Token &token, std::string &text)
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

// Whether every column of a text has a type name for its type, with a
// size or none ("VARCHAR(16)"), as the phone declares them.
inline bool everyColumnPlainlyTyped(const std::string &createTableText)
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

} // namespace declarationsearch
} // namespace schema
} // namespace sqlite
} // namespace quelt

#endif
