/*
 * Checks three ways of reading a CREATE TABLE statement: Table::parse, which builds a Table of
 * Field objects; SqliteDeclaration::of, which reports the table and columns as SQLite sees them;
 * and DeclarationMend::of, which repairs a single damaged byte. Parser results are flattened into
 * short strings so that a name, column count, definition and affinity can be compared at once, and
 * failures are compared by their message. The larger statements at the top feed both the table of
 * parser cases and a comparison with a live in-memory SQLite database. Because messages are
 * matched to the letter, rewording one in the parser means changing the expectations here.
 */
#include "schema/DeclarationMend.h"
#include "schema/SqliteDeclaration.h"
#include "schema/Table.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>

using quelt::common::Incident;
using quelt::sqlite::schema::Field;
using quelt::sqlite::schema::Table;

namespace {
// The tab before service is deliberate input: it has to count as a blank between columns like any
// other.
const std::string SMS_HANDLE_DDL = "CREATE TABLE handle (ROWID INTEGER PRIMARY KEY AUTOINCREMENT UNIQUE, id TEXT NOT "
                                   "NULL, country TEXT,\tservice TEXT NOT NULL, uncanonicalized_id TEXT)";

// Has two blanks before c20RelatedNames and a closing semicolon, both of which the parser must
// accept. docid and c0 to c23 make 25 columns.
const std::string ADDRESS_BOOK_DDL =
    "CREATE TABLE ABPersonFullTextSearch_content (docid INTEGER PRIMARY KEY, c0First TEXT, c1Last TEXT, c2Middle "
    "TEXT, c3FirstPhonetic TEXT, c4MiddlePhonetic TEXT, c5LastPhonetic TEXT, c6Organization TEXT, c7Department TEXT, "
    "c8Note TEXT, c9Birthday TEXT, c10JobTitle TEXT, c11Nickname TEXT, c12Prefix TEXT, c13Suffix TEXT, "
    "c14DisplayName TEXT, c15Phone TEXT, c16Email TEXT, c17Address TEXT, c18SocialProfile TEXT, c19URL TEXT,  "
    "c20RelatedNames TEXT, c21IM TEXT, c22Date TEXT, c23SupplementalCompositeNameTerms TEXT);";

// The message table as a phone of recent years declares it.
const std::string IOS_MESSAGE_DDL =
    "CREATE TABLE message (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, guid TEXT UNIQUE NOT NULL, text TEXT, replace "
    "INTEGER DEFAULT 0, service_center TEXT, handle_id INTEGER DEFAULT 0, subject TEXT, country TEXT, attributedBody "
    "BLOB, version INTEGER DEFAULT 0, type INTEGER DEFAULT 0, service TEXT, account TEXT, account_guid TEXT, error "
    "INTEGER DEFAULT 0, date INTEGER, date_read INTEGER, date_delivered INTEGER, is_delivered INTEGER DEFAULT 0, "
    "is_finished INTEGER DEFAULT 0, is_emote INTEGER DEFAULT 0, is_from_me INTEGER DEFAULT 0, is_empty INTEGER "
    "DEFAULT 0, is_delayed INTEGER DEFAULT 0, is_auto_reply INTEGER DEFAULT 0, is_prepared INTEGER DEFAULT 0, is_read "
    "INTEGER DEFAULT 0, is_system_message INTEGER DEFAULT 0, is_sent INTEGER DEFAULT 0, has_dd_results INTEGER "
    "DEFAULT 0, is_service_message INTEGER DEFAULT 0, is_forward INTEGER DEFAULT 0, was_downgraded INTEGER DEFAULT 0, "
    "is_archive INTEGER DEFAULT 0, cache_has_attachments INTEGER DEFAULT 0, cache_roomnames TEXT, was_data_detected "
    "INTEGER DEFAULT 0, was_deduplicated INTEGER DEFAULT 0, is_audio_message INTEGER DEFAULT 0, is_played INTEGER "
    "DEFAULT 0, date_played INTEGER, item_type INTEGER DEFAULT 0, other_handle INTEGER DEFAULT 0, group_title TEXT, "
    "group_action_type INTEGER DEFAULT 0, share_status INTEGER DEFAULT 0, share_direction INTEGER DEFAULT 0, "
    "is_expirable INTEGER DEFAULT 0, expire_state INTEGER DEFAULT 0, message_action_type INTEGER DEFAULT 0, "
    "message_source INTEGER DEFAULT 0, associated_message_guid TEXT DEFAULT NULL, associated_message_type INTEGER "
    "DEFAULT 0, balloon_bundle_id TEXT DEFAULT NULL, payload_data BLOB, expressive_send_style_id TEXT DEFAULT NULL, "
    "associated_message_range_location INTEGER DEFAULT 0, associated_message_range_length INTEGER DEFAULT 0, "
    "time_expressive_send_played INTEGER DEFAULT 0, message_summary_info BLOB DEFAULT NULL, ck_sync_state INTEGER "
    "DEFAULT 0, ck_record_id TEXT DEFAULT NULL, ck_record_change_tag TEXT DEFAULT NULL, destination_caller_id TEXT "
    "DEFAULT NULL, sr_ck_sync_state INTEGER DEFAULT 0, sr_ck_record_id TEXT DEFAULT NULL, sr_ck_record_change_tag "
    "TEXT DEFAULT NULL, is_corrupt INTEGER DEFAULT 0, reply_to_guid TEXT DEFAULT NULL, sort_id INTEGER DEFAULT 0, "
    "is_spam INTEGER DEFAULT 0)";

// The closing UNIQUE (id, service) is a constraint of the table, so the parser must count six
// columns here, not seven.
const std::string IOS_HANDLE_DDL = "CREATE TABLE handle (ROWID INTEGER PRIMARY KEY AUTOINCREMENT UNIQUE, id TEXT NOT "
                                   "NULL, country TEXT, service TEXT NOT NULL, uncanonicalized_id TEXT, "
                                   "person_centric_id TEXT DEFAULT NULL, UNIQUE (id, service) )";

// Gives the definition as the Field writes it back, which is not the order of the source: "guid
// TEXT UNIQUE NOT NULL" comes out as "guid TEXT NOT NULL UNIQUE". The number after the slash is
// the affinity; in the cases below INTEGER gives 1, REAL 2, TEXT 3, BLOB 4 and NUMERIC 6.
std::string describe(const Field &field)
{
    return field.serialize("") + " /" + std::to_string(field.getTypeAffinity());
}

// One statement with its expected result. A single outcome string serves success and failure
// alike, so a statement that unexpectedly parses, or unexpectedly fails, shows up as a mismatch of
// that string.
struct DdlCase {
    std::string ddl;
    // "name[field count]" of the parsed table, or the whole failure message.
    std::string outcome;
    // "position definition /affinity" of the columns worth showing.
    std::vector<std::string> fields;
};

// "name[count] definition /affinity; ..." of the parsed table, or the
// failing file and message.
std::string outcome(const std::string &ddl)
{
    Incident incident(-7);
    // parse returns a raw pointer that the caller owns, or null on failure with the reason left in
    // the incident.
    std::unique_ptr<Table> table(Table::parse(ddl, incident));
    // The file name tells which stage refused the statement: src/Table for its overall shape and
    // table name, src/Field for something within the column list.
    if (!table)
        return incident.getFilename() + ": " + incident.getMessage();
    std::string text = table->getTableName() + "[" + std::to_string(table->getFieldNum()) + "]";
    // The first column follows the bracketed count after a blank and the later ones after "; ", so
    // a table without columns ends at "[0]".
    for (uint32_t i = 0; i < table->getFieldNum(); ++i)
        text += (i ? "; " : " ") + describe(table->getFieldByFieldIndex(i, incident));
    return text;
}

// A statement paired with the full text that outcome() must return for it, so every column is
// compared and not just a selection.
struct Outcome {
    std::string ddl;
    std::string expected;
};

// The message quotes the statement twice, first as the parser works on it and then as it was
// given. This helper fits just those statements where both are the same; a line break, for one,
// becomes a blank in the first copy, so that case has to spell its message out.
std::string tableNameFailure(const std::string &ddl)
{
    return "Parse DDL: getTableName[" + ddl + "] from [" + ddl + "]!";
}
} // namespace

TEST(TableParser, DdlTexts)
{
    // Shared by two layouts of the same table, to show that line breaks, tabs, lower-case keywords
    // and trailing semicolons change nothing in the result.
    const std::vector<std::string> handleFields = {
        "0 ROWID INTEGER PRIMARY KEY AUTOINCREMENT UNIQUE /1", "1 id TEXT NOT NULL /3", "2 country TEXT /3",
        "3 service TEXT NOT NULL /3", "4 uncanonicalized_id TEXT /3"};
    // Commas and parentheses inside quotes or nested brackets must not split the list, as in CHECK
    // (b <> ',' AND a > (1)). Constraint words count only as whole words, so primary_id,
    // unique_key and check_sum stay columns. A bar outside a quoted name turns into a blank, even
    // within a default: 'x|y' becomes 'x y'. A trailing comma and an empty list are accepted, but
    // a column without a type, a third size parameter, IF NOT EXISTS, TEMP, a schema prefix and a
    // blank before the final semicolon are refused.
    const DdlCase cases[] = {
        {SMS_HANDLE_DDL, "handle[5]", handleFields},
        {"create table handle (\r\n\tROWID\tINTEGER PRIMARY KEY AUTOINCREMENT UNIQUE,\n\tid TEXT NOT NULL,\n"
         "\tcountry TEXT,\n\tservice TEXT NOT NULL,\n\tuncanonicalized_id TEXT\n);;\n",
         "handle[5]", handleFields},
        {ADDRESS_BOOK_DDL,
         "ABPersonFullTextSearch_content[25]",
         {"0 docid INTEGER PRIMARY KEY /1", "1 c0First TEXT /3", "20 c19URL TEXT /3", "21 c20RelatedNames TEXT /3",
          "24 c23SupplementalCompositeNameTerms TEXT /3"}},
        {IOS_MESSAGE_DDL,
         "message[71]",
         {"0 ROWID INTEGER PRIMARY KEY AUTOINCREMENT /1", "1 guid TEXT NOT NULL UNIQUE /3", "2 text TEXT /3",
          "3 replace INTEGER DEFAULT 0 /1", "5 handle_id INTEGER DEFAULT 0 /1", "8 attributedBody BLOB /4",
          "51 associated_message_guid TEXT DEFAULT NULL /3", "70 is_spam INTEGER DEFAULT 0 /1"}},
        {IOS_HANDLE_DDL,
         "handle[6]",
         {"0 ROWID INTEGER PRIMARY KEY AUTOINCREMENT UNIQUE /1", "5 person_centric_id TEXT DEFAULT NULL /3"}},
        {"CREATE TABLE t (a INT, b TEXT, CONSTRAINT pk PRIMARY KEY (a, b), CHECK (b <> ',' AND a > (1)), "
         "FOREIGN KEY (a) REFERENCES u(x) ON DELETE CASCADE, unique(b, \"a,\"))",
         "t[2]",
         {"0 a INT /1", "1 b TEXT /3"}},
        {"CREATE TABLE t (primary_id INT, unique_key TEXT, check_sum BLOB)", "t[3]",
         {"0 primary_id INT /1", "1 unique_key TEXT /3", "2 check_sum BLOB /4"}},
        {"CREATE TABLE t (a TEXT DEFAULT 'x|y')", "t[1]", {"0 a TEXT DEFAULT 'x y' /3"}},
        {"CREATE TABLE t (a VARCHAR(16), b DECIMAL(10, 2) NOT NULL,)", "t[2]",
         {"0 a VARCHAR(16) /3", "1 b DECIMAL(10,2) NOT NULL /6"}},
        {"CREATE TABLE t ()", "t[0]", {}},
        {"CREATE TABLE t (a INT, b)", "Parse DDL: declaredType[]!", {}},
        {"CREATE TABLE t (a INT, n NUMERIC(1,2,3))", "Parse DDL: getParameters[]!", {}},
        {"CREATE TABLE IF NOT EXISTS t (a INT)", tableNameFailure("CREATE TABLE IF NOT EXISTS t (a INT)"), {}},
        {"CREATE TEMP TABLE t (a INT)", tableNameFailure("CREATE TEMP TABLE t (a INT)"), {}},
        {"CREATE TABLE main.t (a INT)", tableNameFailure("CREATE TABLE main.t (a INT)"), {}},
        {"CREATE TABLE t (a INT) ;", tableNameFailure("CREATE TABLE t (a INT) ;"), {}},
        {"CREATE TABLE t\n(a INT) x", "Parse DDL: getTableName[CREATE TABLE t (a INT) x] from [CREATE TABLE t\n(a INT) x]!",
         {}},
    };
    for (const DdlCase &c : cases) {
        SCOPED_TRACE(c.ddl);
        Incident incident(-7);
        std::unique_ptr<Table> table(Table::parse(c.ddl, incident));
        // There is no table to look at after a failure, so the incident is checked instead and the
        // rest of the loop body is skipped. Whichever stage refused the statement, the function
        // reported is parse.
        if (!table) {
            EXPECT_EQ(incident.getMessage(), c.outcome);
            EXPECT_EQ(incident.getCode(), Incident::FAIL_GENERAL);
            EXPECT_EQ(incident.getFunctionName(), "parse");
            continue;
        }
        EXPECT_TRUE(incident.succeeded());
        EXPECT_EQ(table->getTableName() + "[" + std::to_string(table->getFieldNum()) + "]", c.outcome);
        // The check has to hold for every statement that parses, the table with no columns
        // included.
        EXPECT_TRUE(table->check());
        for (const std::string &expected : c.fields) {
            // stoul reads the digits at the front and stops at the blank, so "51
            // associated_message_guid ..." selects column 51. That lets a case list a few columns
            // of a wide table in place of all 71.
            size_t position = std::stoul(expected);
            const Field &field = table->getFieldByFieldIndex(position, incident);
            // Puts the field's own index in front, so a field that is stored at the right place
            // but carries the wrong index fails as well.
            EXPECT_EQ(std::to_string(field.getFieldIndex()) + " " + describe(field), expected);
        }
    }
}

// SQLite's own reading of the same statements: every column, in order, with
// its name, its type, its NOT NULL constraint and its primary key.
TEST(TableParser, ColumnsAgreeWithSqlite)
{
    // Gathers the quoting styles in one statement: double quotes, brackets, backticks with a
    // doubled one inside, and single quotes. It also has a name that touches its type, a quoted
    // type, a type of three words and a key declared apart from its column.
    const std::string quoted = "CREATE TABLE \"my table\" (\"first name\"TEXT NOT NULL, [last name] VARCHAR(16), "
                               "`it``s` UNSIGNED BIG INT, 'note' \"BLOB\", \"k\" INTEGER, PRIMARY KEY (k))";
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    for (const std::string &ddl : {SMS_HANDLE_DDL, ADDRESS_BOOK_DDL, IOS_MESSAGE_DDL, IOS_HANDLE_DDL, quoted}) {
        SCOPED_TRACE(ddl);
        Incident incident;
        std::unique_ptr<Table> table(Table::parse(ddl, incident));
        ASSERT_TRUE(table);
        // The drop comes first because two of the statements declare a table called handle, and
        // the second CREATE would fail on the shared connection. The name is put in double quotes
        // since "my table" contains a blank.
        ASSERT_EQ(sqlite3_exec(db, ("DROP TABLE IF EXISTS \"" + table->getTableName() + "\";" + ddl).c_str(), nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_stmt *info = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, ("PRAGMA table_info(\"" + table->getTableName() + "\")").c_str(), -1, &info,
                                     nullptr),
                  SQLITE_OK);
        uint32_t position = 0;
        while (sqlite3_step(info) == SQLITE_ROW) {
            // SQLite lists the columns in declaration order, so one counter walks both sides in
            // step. Should the parser have found fewer columns, the lookup must report it, and the
            // assertion after it ends the test before the field is compared.
            const Field &field = table->getFieldByFieldIndex(position++, incident);
            ASSERT_TRUE(incident.succeeded());
            std::string type = reinterpret_cast<const char *>(sqlite3_column_text(info, 2));
            EXPECT_EQ(field.getFieldName(), reinterpret_cast<const char *>(sqlite3_column_text(info, 1)));
            // getDeclaredType holds just the first word, without any size: VARCHAR for
            // "VARCHAR(16)" and UNSIGNED for "UNSIGNED BIG INT". When neither a blank nor a
            // parenthesis occurs, find_first_of returns npos and substr keeps the whole type.
            // getDeclaredTypeText must match SQLite's text in full.
            EXPECT_EQ(field.getDeclaredType(), type.substr(0, type.find_first_of(" (")));
            EXPECT_EQ(field.getDeclaredTypeText(), type);
            EXPECT_EQ(field.isNotNull(), sqlite3_column_int(info, 3) != 0);
            // A key named by a table constraint marks no single column.
            EXPECT_EQ(field.isPrimaryKey(), sqlite3_column_int(info, 5) != 0 && ddl != quoted);
        }
        // Must come before the connection is closed, because sqlite3_close refuses while a
        // prepared statement is still open.
        sqlite3_finalize(info);
        // Catches the opposite error to the lookup in the loop: a column too many, such as a table
        // constraint taken for a column.
        EXPECT_EQ(position, table->getFieldNum());
    }
    sqlite3_close(db);
}

// Plain statements, their odd corners included, and what the parser makes
// of them; every one of these results predates the quoted-name support and
// must stay as it is.
TEST(TableParser, ResultsOfPlainStatements)
{
    // Sizes are read as leading digits: in NUMERIC(5x, y7) the first gives 5 and the second 0, and
    // 99999999999 is held at 4294967295, the largest 32-bit value. A blank separates sizes like a
    // comma, so (5 6) becomes (5,6). Words the parser has no use for, such as COLLATE NOCASE, DESC
    // or ON CONFLICT REPLACE, are passed over. An open quote in a constraint swallows what
    // follows, which is why b is absent after UNIQUE (a, 'x). A default starting with NULL counts
    // as NULL, even "nullable".
    const Outcome cases[] = {
        {"CREATE TABLE t(a INT)",
         "t[1] a INT /1"},
        {"  create   TABLE\tt\t(a INT);;  ",
         "t[1] a INT /1"},
        {"CREATE TABLE t (a INT))",
         "src/Field: Parse DDL: getToken[)]!"},
        {"CREATE TABLE t ((a INT))",
         "src/Field: Parse DDL: fieldName[(a INT)]!"},
        {"CREATE TABLE t (a INT,, b INT)",
         "src/Field: Parse DDL: fieldName[, b INT]!"},
        {"CREATE TABLE t (a INT, b INT,)",
         "t[2] a INT /1; b INT /1"},
        {"CREATE TABLE 9t (9a INT)",
         "9t[1] 9a INT /1"},
        {"CREATE TABLE t (a INT, CONSTRAINT c CHECK (a > 0), b TEXT)",
         "t[2] a INT /1; b TEXT /3"},
        {"CREATE TABLE t (a INT, PRIMARY KEY (a)",
         "t[1] a INT /1"},
        {"CREATE TABLE t (a INT, UNIQUE (a, 'x), b INT)",
         "t[1] a INT /1"},
        {"CREATE TABLE t (a INT, b INT, PRIMARY KEY (a, b) ON CONFLICT REPLACE)",
         "t[2] a INT /1; b INT /1"},
        {"CREATE TABLE t (n NUMERIC( ))",
         "src/Field: Parse DDL: getParameters[]!"},
        {"CREATE TABLE t (n NUMERIC(\t))",
         "src/Field: Parse DDL: getParameters[]!"},
        {"CREATE TABLE t (n NUMERIC())",
         "src/Field: Parse DDL: getToken[()]!"},
        {"CREATE TABLE t (n NUMERIC(5 6))",
         "t[1] n NUMERIC(5,6) /6"},
        {"CREATE TABLE t (n NUMERIC(-5))",
         "src/Field: Parse DDL: getToken[(-5)]!"},
        {"CREATE TABLE t (n NUMERIC(5x, y7))",
         "t[1] n NUMERIC(5,0) /6"},
        {"CREATE TABLE t (n NUMERIC(99999999999))",
         "t[1] n NUMERIC(4294967295) /6"},
        {"CREATE TABLE t (a TEXT DEFAULT NULLX)",
         "t[1] a TEXT DEFAULT NULL /3"},
        {"CREATE TABLE t (a TEXT DEFAULT nullable NOT NULL)",
         "t[1] a TEXT NOT NULL DEFAULT NULL /3"},
        {"CREATE TABLE t (a REAL DEFAULT -.5.)",
         "t[1] a REAL DEFAULT -.5. /2"},
        {"CREATE TABLE t (a INT DEFAULT |5)",
         "t[1] a INT DEFAULT 5 /1"},
        {"CREATE TABLE t (a INT DEFAULT 'x' NOT NULL, b INT)",
         "t[2] a INT NOT NULL DEFAULT 'x' /1; b INT /1"},
        {"CREATE TABLE t (a TEXT DEFAULT \"x\"y, b INT)",
         "t[2] a TEXT DEFAULT \"x\" /3; b INT /1"},
        {"CREATE TABLE t (a INT DEFAULT 0, b INT CHECK (b > 0)   )",
         "src/Field: Parse DDL: getToken[(b > 0)]!"},
        {"CREATE TABLE t (a INT DEFAULT (1))",
         "src/Field: Parse DDL: getDefaultValue[(1)]!"},
        {"CREATE TABLE t (a INT DEFAULT)",
         "src/Field: Parse DDL: getDefaultValue[]!"},
        {"CREATE TABLE t (a INT NOT NULL ON CONFLICT REPLACE, b TEXT COLLATE NOCASE)",
         "t[2] a INT NOT NULL /1; b TEXT /3"},
        {"CREATE TABLE t (a INT REFERENCES u (id) ON DELETE CASCADE DEFERRABLE INITIALLY DEFERRED)",
         "t[1] a INT REFERENCES u(id) /1"},
        {"CREATE TABLE t (a INT PRIMARY KEY DESC, b TEXT UNIQUE)",
         "t[2] a INT PRIMARY KEY /1; b TEXT UNIQUE /3"},
        {"CREATE TABLE t (a INT PRIMARY)",
         "src/Field: Parse DDL: PRIMARY 'KEY'[]!"},
        {"CREATE TABLE t (a INT NOT)",
         "src/Field: Parse DDL: NOT 'NULL'[]!"},
        {"CREATE TABLE t (a INT FOREIGN KEY REFERENCES u(x))",
         "t[1] a INT FOREIGN KEY REFERENCES u(x) /1"},
        {"CREATE TABLE t (a INT AUTOINCREMENT)",
         "t[1] a INT AUTOINCREMENT /1"},
        {"CREATE TABLE t (a -INT)",
         "src/Field: Parse DDL: declaredType[-INT]!"},
        {"CREATE TABLE t (a INT) x",
         "src/Table: Parse DDL: getTableName[CREATE TABLE t (a INT) x] from [CREATE TABLE t (a INT) x]!"},
        {"CREATE TABLE t (a INT);x",
         "src/Table: Parse DDL: getTableName[CREATE TABLE t (a INT);x] from [CREATE TABLE t (a INT);x]!"},
        {"CREATE TABLE t a INT",
         "src/Table: Parse DDL: getTableName[CREATE TABLE t a INT] from [CREATE TABLE t a INT]!"},
        {"CREATE TABLE (a INT)",
         "src/Table: Parse DDL: getTableName[CREATE TABLE (a INT)] from [CREATE TABLE (a INT)]!"},
        {"CREATE TABLE t",
         "src/Table: Parse DDL: getTableName[CREATE TABLE t] from [CREATE TABLE t]!"},
        {"TABLE t (a INT)",
         "src/Table: Parse DDL: getTableName[TABLE t (a INT)] from [TABLE t (a INT)]!"},
        {"CREATE TABLE t (",
         "src/Table: Parse DDL: getTableName[CREATE TABLE t (] from [CREATE TABLE t (]!"},
        {"CREATE TABLE t )(",
         "src/Table: Parse DDL: getTableName[CREATE TABLE t )(] from [CREATE TABLE t )(]!"},
        {"",
         "src/Table: Parse DDL: getTableName[] from []!"},
        {"CREATE TABLE t (a INT, b",
         "src/Table: Parse DDL: getTableName[CREATE TABLE t (a INT, b] from [CREATE TABLE t (a INT, b]!"},
        {"CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, guid TEXT UNIQUE NOT NULL, text TEXT, date INTEGER "
         "DEFAULT 0)\n",
         "t[4] id INTEGER PRIMARY KEY AUTOINCREMENT /1; guid TEXT NOT NULL UNIQUE /3; text TEXT /3; date INTEGER "
         "DEFAULT 0 /1"},
        {"CREATE TABLE t (n NUMERIC(\v))",
         "t[1] n NUMERIC(0) /6"},
        {"CREATE TABLE t (n NUMERIC(\v,5))",
         "t[1] n NUMERIC(5) /6"},
        {"CREATE TABLE t (n NUMERIC(5\v6))",
         "t[1] n NUMERIC(5) /6"},
        {"CREATE TABLE t (a INT DEFAULT \v7)",
         "t[1] a INT DEFAULT 7 /1"},
    };
    // Compares the complete text, so a change in the count, order, affinity or wording of any case
    // is reported.
    for (const Outcome &c : cases)
        EXPECT_EQ(outcome(c.ddl), c.expected) << c.ddl;
}

// Every way SQLite lets a name be written; names come without their quotes.
TEST(TableParser, QuotedNamesAndTableOptions)
{
    // Adds the file name that outcome() puts before the message, for options the parser does not
    // know.
    auto refused = [](const std::string &ddl) { return "src/Table: " + tableNameFailure(ddl); };
    // A doubled quote inside a quoted name stands for one: "a""b" is the name a"b. Quoting also
    // takes away a keyword's meaning, so "primary" INT is a plain column, while PRIMARY "KEY"
    // fails because KEY is missing. Defaults are the exception and keep both their quotes and the
    // doubling, as in 'it''s'. A quote or bracket that never closes is refused. Options must be
    // whole known words separated by commas, with none left over at the end. A virtual table is
    // refused after its name is read, so that the message can give it.
    const Outcome cases[] = {
        {"CREATE TABLE \"t\" (a INT)", "t[1] a INT /1"},
        {"CREATE TABLE [my table](a INT)", "my table[1] a INT /1"},
        {"CREATE TABLE `t`(a INT)", "t[1] a INT /1"},
        {"CREATE TABLE 'v_content'(docid INTEGER PRIMARY KEY, 'c0a' TEXT)",
         "v_content[2] docid INTEGER PRIMARY KEY /1; c0a TEXT /3"},
        {"CREATE TABLE t (\"first name\" TEXT, [last name] TEXT NOT NULL, `nick` TEXT, 'note' BLOB)",
         "t[4] first name TEXT /3; last name TEXT NOT NULL /3; nick TEXT /3; note BLOB /4"},
        {"CREATE TABLE t (\"name\"TEXT,\"age\"INTEGER,[x]REAL)", "t[3] name TEXT /3; age INTEGER /1; x REAL /2"},
        {"CREATE TABLE \"a\"\"b\" (\"q\"\"uote\" TEXT, `back``tick` INT, 'it''s' INT, [br\"ack] INT)",
         "a\"b[4] q\"uote TEXT /3; back`tick INT /1; it's INT /1; br\"ack INT /1"},
        {"CREATE TABLE t (\"a\" \"INTEGER\" PRIMARY KEY, b 'VARCHAR'(16))",
         "t[2] a INTEGER PRIMARY KEY /1; b VARCHAR(16) /3"},
        // A quoted table name stays as the schema table stores it.
        {"CREATE TABLE \"a|b\r\nc\" (a INT)", "a|b\r\nc[1] a INT /1"},
        {"CREATE TABLE [x|\ny](a INT)", "x|\ny[1] a INT /1"},
        {"CREATE TABLE \"\" (a INT)", "[1] a INT /1"},
        {"CREATE TABLE \xE8\xA1\xA8 (\xE5\x90\x8D TEXT, a$b INT)", "\xE8\xA1\xA8[2] \xE5\x90\x8D TEXT /3; a$b INT /1"},
        {"CREATE TABLE t (a INT CONSTRAINT \"not\" NOT NULL, b INT COLLATE \"nocase\")",
         "t[2] a INT NOT NULL /1; b INT /1"},
        {"CREATE TABLE t (a INT REFERENCES \"other table\"(\"the id\"))",
         "t[1] a INT REFERENCES other table(the id) /1"},
        {"CREATE TABLE t (a INT, \"primary\" INT, CONSTRAINT \"k\" PRIMARY KEY (\"a\"))",
         "t[2] a INT /1; primary INT /1"},
        {"CREATE TABLE t (a TEXT DEFAULT 'it''s', b TEXT DEFAULT \"say \"\"hi\"\"\")",
         "t[2] a TEXT DEFAULT 'it''s' /3; b TEXT DEFAULT \"say \"\"hi\"\"\" /3"},
        {"CREATE TABLE t (\"a TEXT)", "src/Field: Parse DDL: fieldName[\"a TEXT]!"},
        {"CREATE TABLE t (a [TEXT)", "src/Field: Parse DDL: declaredType[[TEXT]!"},
        {"CREATE TABLE t (a INT PRIMARY \"KEY\")", "src/Field: Parse DDL: PRIMARY 'KEY'[]!"},
        // Table options after the column list.
        {"CREATE TABLE t (a INT) WITHOUT ROWID", "t[1] a INT /1"},
        {"CREATE TABLE t (a TEXT PRIMARY KEY)without   rowid;", "t[1] a TEXT PRIMARY KEY /3"},
        {"CREATE TABLE t (a INT) STRICT", "t[1] a INT /1"},
        {"CREATE TABLE t (a INT PRIMARY KEY) WITHOUT ROWID, STRICT", "t[1] a INT PRIMARY KEY /1"},
        {"CREATE TABLE t (a INT) WITHOUT ROWIDS", refused("CREATE TABLE t (a INT) WITHOUT ROWIDS")},
        {"CREATE TABLE t (a INT) WITHOUT STRICT", refused("CREATE TABLE t (a INT) WITHOUT STRICT")},
        {"CREATE TABLE t (a INT) STRICT,", refused("CREATE TABLE t (a INT) STRICT,")},
        // A virtual table's rows live in its module's own tables.
        {"CREATE VIRTUAL TABLE ABPersonFullTextSearch USING fts4(First, Last)",
         "src/Table: Parse DDL: virtual table[ABPersonFullTextSearch] keeps no records of its own!"},
        {"create virtual table \"v t\" using rtree(id, x0, x1)",
         "src/Table: Parse DDL: virtual table[v t] keeps no records of its own!"},
    };
    for (const Outcome &c : cases)
        EXPECT_EQ(outcome(c.ddl), c.expected) << c.ddl;

    Incident incident;
    // The flag has to be found both when the option stands alone and when it comes after another
    // one.
    for (const char *ddl : {"CREATE TABLE t (a INT) WITHOUT ROWID", "CREATE TABLE t (a INT) STRICT, WITHOUT ROWID"}) {
        std::unique_ptr<Table> table(Table::parse(ddl, incident));
        ASSERT_TRUE(table) << ddl;
        EXPECT_TRUE(table->isWithoutRowid()) << ddl;
    }
    // The counterpart: some other option after the column list must not set the flag.
    std::unique_ptr<Table> strict(Table::parse("CREATE TABLE t (a INT) STRICT", incident));
    ASSERT_TRUE(strict);
    EXPECT_FALSE(strict->isWithoutRowid());
}

TEST(TableParser, LongTextsParseOrFailWithoutExhaustingTheStack)
{
    // 61440 characters within a single literal. Matching that nests one call deeper for each
    // character would run out of stack on it.
    const std::string value(60 * 1024, 'x');
    Incident incident;
    std::unique_ptr<Table> table(Table::parse("CREATE TABLE t (a TEXT DEFAULT '" + value + "', b INTEGER)", incident));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->getFieldNum(), 2u);
    // The default comes back with its quotes, unlike names, so it can be told from a bare word or
    // number.
    EXPECT_EQ(table->getFieldByFieldIndex(0, incident).getDefaultValue(incident), "'" + value + "'");

    // A statement of thousands of columns, just under the cap.
    std::string wide = "CREATE TABLE t (c0 INTEGER NOT NULL DEFAULT 0";
    // Starts at 1 because c0 is already in the text. The loop raises it after each append, so it
    // always equals the number of columns written and is also the number of the next name.
    uint32_t columns = 1;
    // Stops at the first length of 65400 or more, which it reaches at 65408 bytes with 1956
    // columns; the closing parenthesis brings the statement to 65409 bytes.
    for (; wide.size() < 65400; ++columns)
        wide += ", c" + std::to_string(columns) + " INTEGER NOT NULL DEFAULT 0";
    table.reset(Table::parse(wide + ")", incident));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->getFieldNum(), columns);
    // Looking at the last column shows that the list was read to its end and in order, not just
    // counted.
    EXPECT_EQ(table->getFieldByFieldIndex(columns - 1, incident).getFieldName(), "c" + std::to_string(columns - 1));

    // A refused statement over the cap is quoted by its head only, and a
    // multi-byte character is not cut.
    const std::string tooLong = "CREATE TABLE \xE8\xA1\xA8 (a TEXT DEFAULT '" + std::string(100 * 1024, 'x') + "')";
    EXPECT_EQ(Table::parse(tooLong, incident), nullptr);
    // The size quoted is that of the whole statement in bytes. The head of 202 bytes holds 200
    // characters, because the one three-byte character in the table name takes two bytes more than
    // a plain letter.
    EXPECT_EQ(incident.getMessage(), "Parse DDL: statement of " + std::to_string(tooLong.size()) + " bytes too long[" +
                                         tooLong.substr(0, 202) + "...]!");
    EXPECT_EQ(incident.getFunctionName(), "parse");
}

// SQLite's own take of a declaration read from a damaged file's pages: the
// typeless columns of the full-text module's content tables included, and
// nothing run but the creation of one table.
TEST(SqliteDeclaration, TakesWhatSqliteDeclaresAndRunsNothingElse)
{
    using quelt::sqlite::schema::Declaration;
    using quelt::sqlite::schema::SqliteDeclaration;
    // Reused by all the calls below, so each successful call has to replace the earlier content:
    // the three columns of the first table must not linger when the next count of 2 is checked.
    Declaration declared;
    ASSERT_TRUE(SqliteDeclaration::of(
        "CREATE TABLE 'ABPersonFullTextSearch_content'(docid INTEGER PRIMARY KEY, 'c0First', 'c1Last')", declared));
    EXPECT_EQ(declared.table, "ABPersonFullTextSearch_content");
    ASSERT_EQ(declared.columns.size(), 3u);
    // Gives the column's place in the primary key, counted from 1, as SQLite reports it.
    EXPECT_EQ(declared.columns[0].keyPlace, 1);
    EXPECT_EQ(declared.columns[1].name, "c0First");
    // A column declared without a type is accepted with an empty type. Table::parse refuses such
    // columns, so the two readers are not interchangeable.
    EXPECT_EQ(declared.columns[1].type, "");
    // SQLite keeps names that begin with sqlite_ for itself and refuses them in an ordinary CREATE
    // TABLE, yet declarations of its own tables must be readable here.
    EXPECT_TRUE(SqliteDeclaration::of("CREATE TABLE sqlite_stat1(tbl,idx,stat)", declared));
    // The table AUTOINCREMENT makes, declared on its own.
    ASSERT_TRUE(SqliteDeclaration::of("CREATE TABLE sqlite_sequence(name,seq)", declared));
    EXPECT_EQ(declared.table, "sqlite_sequence");
    EXPECT_EQ(declared.columns.size(), 2u);
    // AUTOINCREMENT makes SQLite create sqlite_sequence beside the declared table, so two tables
    // may exist afterwards. The one reported must be t.
    ASSERT_TRUE(SqliteDeclaration::of("CREATE TABLE t (a INTEGER PRIMARY KEY AUTOINCREMENT, b TEXT)", declared));
    EXPECT_EQ(declared.table, "t");
    // The table chat is not declared anywhere, and that must not matter: a foreign key's target
    // need not exist when the table is created. The key over both columns adds no third column.
    EXPECT_TRUE(SqliteDeclaration::of("CREATE TABLE chat_message_join (chat_id INTEGER REFERENCES chat (ROWID) ON "
                                      "DELETE CASCADE, message_id INTEGER, PRIMARY KEY (chat_id, message_id))",
                                      declared));
    EXPECT_EQ(declared.columns.size(), 2u);

    // Anything but one plain CREATE TABLE with a column list is turned down: a table filled from a
    // query, a view, a second statement after the first, commands that attach a file or change a
    // setting, a text cut short and an empty one.
    for (const char *refused : {"CREATE TABLE t AS SELECT 1", "CREATE VIEW v AS SELECT 1",
                                "CREATE TABLE a(x); CREATE TABLE b(y)", "ATTACH 'x.db' AS x", "PRAGMA user_version=1",
                                "CREATE TABLE t(x DEFAULT (abs(1)) CHECK (x > 0)); DROP TABLE t", "CREATE TABLE t(",
                                ""}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(SqliteDeclaration::of(refused, declared));
    }
}

// A declaration one damaged byte made SQLite refuse, or read as a name
// joined to its type, is mended where SQLite stopped; a text SQLite takes
// as it is, or one no such mend makes it take, is left alone.
TEST(DeclarationMend, PutsBackTheOneByteWhereSqliteStopped)
{
    using quelt::sqlite::schema::DeclarationMend;
    // A mend never changes the length; it replaces one byte. Where the lost letter can be learned
    // from elsewhere, it is restored: "hand,e_id" becomes handle_id because the key names it so.
    // Otherwise an underscore takes its place, as in b_c. Being accepted by SQLite is not proof of
    // health: in "a TEXT\f b INTEGER" the form feed is a blank to SQLite, which then reads a
    // single column with a long type, so the comma still has to be put back. DOUBLE PRECISION, a
    // real type of two words, must be left alone.
    const struct {
        // Where a column and a table constraint disagree on a name, the case decides which side
        // gives way. With hd against id the constraint is changed to hd, while sezvice is
        // corrected to service, the column's spelling.
        const char *damaged;
        const char *mended; // "": none
    } cases[] = {
        {"CREATE TABLE t (a INTEGER PRIMARY KEZ, b TEXT)", "CREATE TABLE t (a INTEGER PRIMARY KEY, b TEXT)"},
        {"CREATE TABLE t (a INTEGER, b TEXT NOT NULM)", "CREATE TABLE t (a INTEGER, b TEXT NOT NULL)"},
        {"CREATE TABLE t (a INTEGER REFEREJCES u (ROWID), b TEXT)",
         "CREATE TABLE t (a INTEGER REFERENCES u (ROWID), b TEXT)"},
        {"CREATE TABLE t (a INTEGER- b TEXT)", "CREATE TABLE t (a INTEGER, b TEXT)"},
        {"CREATE TABLE t (a INTEGER PRIMARY KEY AUTOINCREMENTl b TEXT)",
         "CREATE TABLE t (a INTEGER PRIMARY KEY AUTOINCREMENT, b TEXT)"},
        {"CREATE TABLE t )a INTEGER, b TEXT)", "CREATE TABLE t (a INTEGER, b TEXT)"},
        {"CREATE TABLE t (a INTEGER, b`c TEXT)", "CREATE TABLE t (a INTEGER, b_c TEXT)"},
        {"CREATE TABLE t (a INTEGER, `bc TEXT)", "CREATE TABLE t (a INTEGER, _bc TEXT)"},
        {"CREATE TABLE t (a INTEGER,`bc TEXT)", "CREATE TABLE t (a INTEGER, bc TEXT)"},
        {"CREATE TABLE t (a INTEGER, b$TEXT NOT NULL)", "CREATE TABLE t (a INTEGER, b TEXT NOT NULL)"},
        {"CREATE TABLE t (a INTEGER DEFAULT 0\f bc TEXT)", "CREATE TABLE t (a INTEGER DEFAULT 0, bc TEXT)"},
        {"CREATE TABLE t (a TEXT NOT ^ULL, b TEXT)", "CREATE TABLE t (a TEXT NOT NULL, b TEXT)"},
        {"CREATE TABLE t (a TEXT\f b INTEGER, c TEXT)", "CREATE TABLE t (a TEXT, b INTEGER, c TEXT)"},
        {"CREATE TABLE t (a TEXTl b INTEGER, c TEXT)", "CREATE TABLE t (a TEXT, b INTEGER, c TEXT)"},
        {"CREATE TABLE t (a DOUBLE PRECISION, b TEXT)", ""},
        {"CREATE TABLE t (Tab,eVer INTEGER, b TEXT)", "CREATE TABLE t (Tab_eVer INTEGER, b TEXT)"},
        {"CREATE TABLE t (a INT,GER DEFAULT 0, b TEXT)", "CREATE TABLE t (a INT_GER DEFAULT 0, b TEXT)"},
        {"CREATE TABLE t (a TEXT, b INT,GER)", "CREATE TABLE t (a TEXT, b INT_GER)"},
        {"CREATE TABLE t (a TEXT, bc, INTEGER DEFAULT 0, d TEXT)",
         "CREATE TABLE t (a TEXT, bc_ INTEGER DEFAULT 0, d TEXT)"},
        {"CREATE TABLE t (a INTEGER, b, c TEXT)", ""},
        {"CREATE TABLE t (a$INTEGER REFERENCES u (ROWID), b INTEGER, UNIQUE(a, b))",
         "CREATE TABLE t (a INTEGER REFERENCES u (ROWID), b INTEGER, UNIQUE(a, b))"},
        {"CREATE TABLE sqlite_stat1(tbl,idx,stat)", ""},
        {"CREATE TABLE t (a INTEGER, b TEXT, c INTEGER DEFAULT 0, expire_sta", ""},
        // Its closing parenthesis become a letter or a blank.
        {"CREATE TABLE t (a INTEGER, b INTEGER9", "CREATE TABLE t (a INTEGER, b INTEGER)"},
        {"CREATE TABLE t (a INTEGER, b INTEGER DEFAULT 0\t", "CREATE TABLE t (a INTEGER, b INTEGER DEFAULT 0)"},
        {"CREATE TABLE t (a INTEGER, b INTEGER DEFAULT 09", "CREATE TABLE t (a INTEGER, b INTEGER DEFAULT 0)"},
        {"CREATE TABLE t (a INTEGER, b INTE", ""},
        {"CREATE TABLE t (a INTEGER, b TEXT(", "CREATE TABLE t (a INTEGER, b TEXT)"},
        {"CREATE TABLE t (a INTEGER, b TEXT)", ""},
        {"CREATE TABLE t (a INTEGER, b)", ""},
        {"CREATE TABLE t (a INTEGER, b TEXT); DROP TABLE t", ""},
        // A keyword parted by a damaged letter, or joined to the next by a
        // damaged blank; the first word.
        {"CREATE TABLE t (a INTEGER PR\tMARY KEY AUTOINCREMENT, b TEXT)",
         "CREATE TABLE t (a INTEGER PRIMARY KEY AUTOINCREMENT, b TEXT)"},
        {"CREATE TABLE t (a INTEGER PRIMARY KEY AUTO\rNCREMENT, b TEXT)",
         "CREATE TABLE t (a INTEGER PRIMARY KEY AUTOINCREMENT, b TEXT)"},
        {"CREATE TABLE t (a INTEGER$PRIMARY KEY AUTOINCREMENT, b TEXT)",
         "CREATE TABLE t (a INTEGER PRIMARY KEY AUTOINCREMENT, b TEXT)"},
        {"C\x12" "EATE TABLE t (a INTEGER, b TEXT)", "CREATE TABLE t (a INTEGER, b TEXT)"},
        // Refused for what it means, not where: AUTOINCREMENT after another type.
        {"CREATE TABLE t (a INTDGER PRIMARY KEY AUTOINCREMENT, b TEXT)",
         "CREATE TABLE t (a INTEGER PRIMARY KEY AUTOINCREMENT, b TEXT)"},
        // A name's last letter before its type; a blank between a name and its type.
        {"CREATE TABLE t (a INTEGER, bc` INTEGER DEFAULT 0, d TEXT)",
         "CREATE TABLE t (a INTEGER, bc_ INTEGER DEFAULT 0, d TEXT)"},
        {"CREATE TABLE t (a INTEGER, id!TEXT NOT NULL, c TEXT)", "CREATE TABLE t (a INTEGER, id TEXT NOT NULL, c TEXT)"},
        // A column that a table constraint names otherwise, by one damaged
        // byte of either name.
        {"CREATE TABLE t (hd TEXT NOT NULL, service TEXT, UNIQUE (id, service) )",
         "CREATE TABLE t (hd TEXT NOT NULL, service TEXT, UNIQUE (hd, service) )"},
        {"CREATE TABLE t (id TEXT NOT NULL, service TEXT, UNIQUE (id, sezvice) )",
         "CREATE TABLE t (id TEXT NOT NULL, service TEXT, UNIQUE (id, service) )"},
        {"CREATE TABLE t (a INTEGER, hand,e_id INTEGER, PRIMARY KEY (a, handle_id))",
         "CREATE TABLE t (a INTEGER, handle_id INTEGER, PRIMARY KEY (a, handle_id))"},
        // A name split by a comma into another column's name and a word.
        {"CREATE TABLE t (date INTEGER, date,read INTEGER, b TEXT)",
         "CREATE TABLE t (date INTEGER, date_read INTEGER, b TEXT)"},
        {"CREATE TABLE t (date INTEGER, b TEXT, read,date INTEGER)",
         "CREATE TABLE t (date INTEGER, b TEXT, read_date INTEGER)"},
        // Or by a blank, the word after it no type.
        {"CREATE TABLE t (service TEXT, account TEXT, account\fguid TEXT, b INTEGER)",
         "CREATE TABLE t (service TEXT, account TEXT, account_guid TEXT, b INTEGER)"},
        {"CREATE TABLE t (date INTEGER, date read INTEGER)", "CREATE TABLE t (date INTEGER, date_read INTEGER)"},
        // A name's last letter become a comma, its type the name of another
        // column; the blank after a name become one.
        {"CREATE TABLE t (text TEXT, subjec, TEXT, b INTEGER)", "CREATE TABLE t (text TEXT, subjec_ TEXT, b INTEGER)"},
        {"CREATE TABLE t (a INTEGER, gui, TEXT UNIQUE NOT NULL, text TEXT)",
         "CREATE TABLE t (a INTEGER, gui_ TEXT UNIQUE NOT NULL, text TEXT)"},
        {"CREATE TABLE t (a TEXT, date,INTEGER, b INTEGER)", "CREATE TABLE t (a TEXT, date INTEGER, b INTEGER)"},
        {"CREATE TABLE t (chat_id INTEGER, b INTEGER, UNIQUE(c`at_id, b))",
         "CREATE TABLE t (chat_id INTEGER, b INTEGER, UNIQUE(chat_id, b))"},
        {"CREATE TABLE t (chat_id INTEGER, b INTEGER, UNIQUE8chat_id, b))",
         "CREATE TABLE t (chat_id INTEGER, b INTEGER, UNIQUE(chat_id, b))"},
        // A letter become a parenthesis that closes the column list early,
        // which SQLite names by the option it then reads; a keyword's first
        // letter become a comma, which SQLite takes for one more column.
        {"CREATE TABLE t (a INTEGER, countr) TEXT, b TEXT)", "CREATE TABLE t (a INTEGER, countr_ TEXT, b TEXT)"},
        {"CREATE TABLE t (a INTEGER, g TEXT UNIQUE ,OT NULL, s INTEGER)",
         "CREATE TABLE t (a INTEGER, g TEXT UNIQUE NOT NULL, s INTEGER)"},
        {"CREATE TABLE t (v ,NTEGER DEFAULT 1, a INTEGER)", "CREATE TABLE t (v INTEGER DEFAULT 1, a INTEGER)"},
        // A keyword SQLite reads past ("DEFAUL(" opens a type's size); a
        // separator in a name before a keyword, where a separator before
        // the type would leave a column of no type; refusals SQLite says
        // for what the words mean, placed before the damage or not at all;
        // a column's part that is the table's name.
        {"CREATE TABLE t (a INTEGER DEFAUL( 0, b TEXT, c INTEGER)",
         "CREATE TABLE t (a INTEGER DEFAULT 0, b TEXT, c INTEGER)"},
        {"CREATE TABLE t (a TEXT, er,or INTEGER DEFAULT 0, b INTEGER)",
         "CREATE TABLE t (a TEXT, er_or INTEGER DEFAULT 0, b INTEGER)"},
        {"CREATE TABLE t (ROWID,INTEGER PRIMARY KEY AUTOINCREMENT, b TEXT)",
         "CREATE TABLE t (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, b TEXT)"},
        {"CREATE TABLE t (a INTEGER REFERENCES u (R,WID) ON DELETE CASCADE, b TEXT)",
         "CREATE TABLE t (a INTEGER REFERENCES u (ROWID) ON DELETE CASCADE, b TEXT)"},
        {"CREATE TABLE chat (a INTEGER, chat,identifier TEXT, b TEXT)",
         "CREATE TABLE chat (a INTEGER, chat_identifier TEXT, b TEXT)"},
        // A name split by a parenthesis that closes the list, SQLite
        // refusing the part another column has; a separator whose first
        // mend SQLite takes leaves a column of no type name ("UNIQ E",
        // "ON_DELETE CASCADE").
        {"CREATE TABLE t (a INTEGER, date INTEGER, date)read INTEGER, b TEXT)",
         "CREATE TABLE t (a INTEGER, date INTEGER, date_read INTEGER, b TEXT)"},
        {"CREATE TABLE t (ROWID INTEGER PRIMARY KEY AUTOINCREMENT,UNIQUE, id TEXT NOT NULL, b TEXT)",
         "CREATE TABLE t (ROWID INTEGER PRIMARY KEY AUTOINCREMENT UNIQUE, id TEXT NOT NULL, b TEXT)"},
        {"CREATE TABLE t (a INTEGER REFERENCES m (ROWID),ON DELETE CASCADE, b INTEGER)",
         "CREATE TABLE t (a INTEGER REFERENCES m (ROWID) ON DELETE CASCADE, b INTEGER)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.damaged);
        // A fresh string for each case, so a result left from the one before cannot pass for a
        // mend.
        std::string mended;
        // An empty expected text means that of must return false, which covers both a declaration
        // that needs no mend and one where no single byte helps, such as a text cut off in the
        // middle of a name.
        EXPECT_EQ(DeclarationMend::of(c.damaged, mended), *c.mended != '\0');
        // When no mend is expected the output string is not looked at, so callers should go by the
        // return value and not by what the string holds.
        if (*c.mended) {
            EXPECT_EQ(mended, c.mended);
        }
    }
}
