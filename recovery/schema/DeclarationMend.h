#ifndef QUELT_SQLITE_SCHEMA_DECLARATIONMEND_H
#define QUELT_SQLITE_SCHEMA_DECLARATIONMEND_H

#include <string>

#include "schema/SqliteDeclaration.h"

namespace quelt {
namespace sqlite {
namespace schema {

// A CREATE TABLE text one damaged byte made SQLite refuse for its syntax,
// mended where SQLite stopped reading it: a keyword one byte from its own
// spelling is spelled again, or a separator or blank that another
// character took the place of is put back. The first mend SQLite takes
// wins: keywords first, then separators, each from where SQLite stopped
// backwards over the few words before it.
//
// A name joined to its type by a damaged blank, which SQLite takes for one
// column of no type ("guid$TEXT") or refuses for a constraint that names
// the column, is parted again; and two columns merged
// by a damaged separator, which SQLite takes for one column whose type
// holds the next column's name and type ("TEXT\f replace INTEGER"); and a
// name a damaged letter split in two, the one column of no type among
// columns that have one, directly followed by the next ("Tab,eVer
// INTEGER"), or a type split so, its end read as that column ("MesSvrID
// INT,GER DEFAULT 0"), where the phone writes a blank after every comma;
// and a name whose last letter became a comma, its type read as a column
// of that name ("CreateTim, INTEGER"); and a keyword or type name whose
// first letter became a comma, read as a column of its other letters
// ("UNIQUE ,OT NULL"); and a name split in two by a comma, or by a blank
// before a word that is no type, where SQLite refuses the text for a
// column its one part names twice ("date,read" or "date\fread" beside
// "date").
class DeclarationMend {
public:
    // The type names of the phone's declarations.
    static const char *const TYPE_NAMES[8];

    // False where SQLite takes the text as it is and it joins no name to
    // its type, or no mend is found.
    static bool of(const std::string &createTableText, std::string &mended);
    // Whether SQLite takes the text, past its damage, in another layout of
    // columns than the mend gives: its read of the table's records, by the
    // names or the places of its columns, is not the phone's.
    static bool departs(const std::string &createTableText);

private:
    class Syntax;

    static bool syntaxMended(const Syntax &syntax, int refused, const std::string &createTableText,
                             std::string &mended);
    static bool constraintNamesMended(const Syntax &syntax, const std::string &createTableText, std::string &mended);
    static bool joinedTypeMended(const Syntax &syntax, const std::string &createTableText, std::string &mended);
    // twice: the name SQLite refused the text for declaring twice.
    static bool twiceNamedMended(const Syntax &syntax, const std::string &twice, const std::string &createTableText,
                                 std::string &mended);
    static void splitJoinedTypes(const Syntax &syntax, const Declaration &declaration, std::string &createTableText);
    static bool mergedColumnsMended(const Syntax &syntax, const std::string &createTableText, std::string &mended);
    static void joinSplitNames(const Syntax &syntax, const Declaration &declaration, std::string &createTableText);
    static void keywordsOfColumnsJoined(const Syntax &syntax, const Declaration &declaration,
                                        std::string &createTableText);
};

} // namespace schema
} // namespace sqlite
} // namespace quelt

#endif
