/*
 * Exercises Field, one column of a CREATE TABLE statement, both cut out of DDL text and built by
 * hand. parse takes the text by reference, removes the definition it read along with the comma
 * after it and leaves the rest, so a caller can walk a column list by calling it again. The static
 * helpers getToken and getParameters consume text in the same way, and serialize turns a field
 * back into DDL. Failures show as a null field, a false result or an empty value, with the reason
 * in an Incident where one is passed.
 */
#include "schema/Field.h"

#include <gtest/gtest.h>

#include <memory>

using quelt::common::Incident;
using quelt::sqlite::schema::Field;

namespace {
// The parsed definition as CREATE TABLE text plus its affinity code.
std::string describe(const Field &field)
{
    // The affinity follows the slash as its number; the cases below show 1 for INTEGER, 2 for
    // REAL, 3 for TEXT and 6 for DECIMAL and other NUMERIC types.
    return field.serialize("") + " /" + std::to_string(field.getTypeAffinity());
}
} // namespace

TEST(Field, ParsesOneDefinitionAndLeavesTheRest)
{
    // The parsed text is normalized: "(10, 2)" loses its blank and null becomes NULL. COLLATE, a
    // constraint's name, ASC and ON DELETE CASCADE are read but not kept. Of a type of several
    // words only the first is serialized, yet all count for the affinity: "UNSIGNED BIG INT" gives
    // 1 because of its INT. In "x PRIMARY KEY", where no type stands, PRIMARY is taken as the
    // type. A failure message names the step that failed and, in brackets, the text left at that
    // point, so "p INTEGER PRIMARY, q" gives [, q].
    const struct {
        const char *definition;
        const char *parsed; // empty when the parse fails
        const char *rest;   // left in rest, or the failure message
    } cases[] = {
        {"id INTEGER PRIMARY KEY AUTOINCREMENT UNIQUE, name TEXT",
         "id INTEGER PRIMARY KEY AUTOINCREMENT UNIQUE /1", "name TEXT"},
        {"country VARCHAR(16), x", "country VARCHAR(16) /3", "x"},
        {"price DECIMAL(10, 2)", "price DECIMAL(10,2) /6", ""},
        {"smsNum INTEGER NOT NULL DEFAULT 0", "smsNum INTEGER NOT NULL DEFAULT 0 /1", ""},
        {"t TEXT DEFAULT 'a b' , u", "t TEXT DEFAULT 'a b' /3", "u"},
        {"t TEXT DEFAULT \"x, y\"", "t TEXT DEFAULT \"x, y\" /3", ""},
        {"c TEXT DEFAULT null", "c TEXT DEFAULT NULL /3", ""},
        {"d INTEGER DEFAULT -1", "d INTEGER DEFAULT -1 /1", ""},
        {"e REAL DEFAULT +0.5, f", "e REAL DEFAULT +0.5 /2", "f"},
        {"x PRIMARY KEY", "x PRIMARY /6", ""},
        {"ref INTEGER REFERENCES t(id) ON DELETE CASCADE", "ref INTEGER REFERENCES t(id) /1", ""},
        {"big UNSIGNED BIG INT, n", "big UNSIGNED /1", "n"},
        {"k TEXT COLLATE NOCASE CONSTRAINT ck NOT NULL ASC", "k TEXT NOT NULL /3", ""},
        {"fk INTEGER FOREIGN KEY", "fk INTEGER FOREIGN KEY /1", ""},
        {"n NUMERIC(1,2,3)", "", "Parse DDL: getParameters[]!"},
        {"ts INTEGER DEFAULT CURRENT_TIMESTAMP", "", "Parse DDL: getDefaultValue[CURRENT_TIMESTAMP]!"},
        {"q TEXT DEFAULT 'open", "", "Parse DDL: getDefaultValue['open]!"},
        {"a, b TEXT", "", "Parse DDL: declaredType[, b TEXT]!"},
        {"n INTEGER NOT DEFERRABLE", "", "Parse DDL: NOT 'NULL'[]!"},
        {"p INTEGER PRIMARY, q", "", "Parse DDL: PRIMARY 'KEY'[, q]!"},
        {"f INTEGER FOREIGN", "", "Parse DDL: FOREIGN 'KEY'[]!"},
        {"ref INTEGER REFERENCES t", "", "Parse DDL: referenceField[]!"},
        {"ref INTEGER REFERENCES (id)", "", "Parse DDL: referenceTable[(id)]!"},
        {"ref INTEGER REFERENCES t(a, b)", "", "Parse DDL: referenceField[]!"},
        {"\"first name\"TEXT, x", "first name TEXT /3", "x"},
        {"[a]`INT` NOT NULL", "a INT NOT NULL /1", ""},
        {"\"open TEXT", "", "Parse DDL: fieldName[\"open TEXT]!"},
        {"c INTEGER CHECK (c > 0)", "", "Parse DDL: getToken[(c > 0)]!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.definition);
        // parse shortens the string it is given, so each case works on a copy.
        std::string rest = c.definition;
        // Starting from a failure code shows that a successful parse resets the incident.
        Incident incident(-7);
        // parse returns a raw pointer that the caller owns. The 3 is the column's index, which
        // parse does not derive from the text but passes on to the field.
        std::unique_ptr<Field> field(Field::parse(rest, 3, incident));
        if (*c.parsed) {
            ASSERT_TRUE(field);
            EXPECT_TRUE(incident.succeeded());
            EXPECT_EQ(describe(*field), c.parsed);
            EXPECT_EQ(field->getFieldIndex(), 3u);
            EXPECT_EQ(rest, c.rest);
        } else {
            EXPECT_FALSE(field);
            EXPECT_EQ(incident.getCode(), Incident::FAIL_GENERAL);
            EXPECT_EQ(incident.getMessage(), c.rest);
            EXPECT_EQ(incident.getFilename(), "src/Field");
            EXPECT_EQ(incident.getFunctionName(), "parse");
        }
    }
}

TEST(Field, RefusesAnOverlongDefinitionBeforeMatching)
{
    // The form is one that parses when short; only its length, 16 + 65536 + 1 = 65553 characters,
    // is too much. The refusal is reported at the field name, the first step, and nothing has been
    // taken from the text.
    std::string rest = "a TEXT DEFAULT '" + std::string(64 * 1024, 'x') + "'";
    const std::string original = rest;
    Incident incident;
    EXPECT_EQ(Field::parse(rest, 0, incident), nullptr);
    EXPECT_EQ(incident.getMessage(), "Parse DDL: fieldName[" + original + "]!");
    EXPECT_EQ(rest, original);
}

TEST(Field, HelpersLeaveRestAloneWithoutAMatch)
{
    std::string rest = "(id)";
    std::string token = "old";
    EXPECT_FALSE(Field::getToken(rest, token));
    EXPECT_EQ(rest, "(id)");
    EXPECT_EQ(token, "old");

    // Within double quotes a doubled quote stands for one, so the token is a "b" c without its
    // outer quotes. The blank before it is skipped, and the x right after the closing quote stays.
    rest = " \"a \"\"b\"\" c\"x";
    EXPECT_TRUE(Field::getToken(rest, token));
    EXPECT_EQ(token, "a \"b\" c");
    EXPECT_EQ(rest, "x");

    std::vector<std::string> parameters;
    // Blanks and tabs around the numbers are dropped, as are the blanks after the closing
    // parenthesis. The second call finds no parenthesis and must leave the text as it is.
    rest = "(10 ,\t2 )  NOT NULL";
    EXPECT_TRUE(Field::getParameters(rest, parameters));
    EXPECT_EQ(parameters, (std::vector<std::string>{"10", "2"}));
    EXPECT_EQ(rest, "NOT NULL");
    EXPECT_FALSE(Field::getParameters(rest, parameters));
    EXPECT_EQ(rest, "NOT NULL");
}

// The whole type and the order of a column's own primary key decide whether
// the column stands for the rowid.
TEST(Field, KeepsTheWholeTypeAndTheKeyOrder)
{
    // Only an ascending key on a type of exactly INTEGER, in any case, stands for the rowid in
    // SQLite, which is why the words after INTEGER matter. NULL ends the type, while KEY without
    // PRIMARY before it still belongs to it. A CONSTRAINT name between type and key does not hide
    // the DESC.
    const struct {
        const char *definition;
        const char *typeText;
        bool descending;
    } cases[] = {
        {"a INTEGER PRIMARY KEY DESC", "INTEGER", true},
        {"a integer primary key asc", "integer", false},
        {"a INTEGER CONSTRAINT pk PRIMARY KEY DESC", "INTEGER", true},
        {"a UNSIGNED BIG INT NOT NULL", "UNSIGNED BIG INT", false},
        {"a INTEGER UNSIGNED PRIMARY KEY", "INTEGER UNSIGNED", false},
        {"a INTEGER KEY PRIMARY KEY", "INTEGER KEY", false},
        {"a INTEGER NULL PRIMARY KEY", "INTEGER", false},
        {"a DECIMAL(10, 2) DEFAULT 0", "DECIMAL(10,2)", false},
        {"a \"INTEGER\" PRIMARY KEY", "INTEGER", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.definition);
        std::string rest = c.definition;
        Incident incident;
        std::unique_ptr<Field> field(Field::parse(rest, 0, incident));
        ASSERT_TRUE(field);
        EXPECT_EQ(field->getDeclaredTypeText(), c.typeText);
        EXPECT_EQ(field->isPrimaryKeyDescending(), c.descending);
    }
    // A field built by hand has no parsed text, so its type stands for the whole.
    EXPECT_EQ(Field(0, "a", "INTEGER").getDeclaredTypeText(), "INTEGER");
}

TEST(Field, AffinityOfDeclaredType)
{
    // These follow SQLite's rules, in which the first match wins. INT is looked for first,
    // anywhere in the name, so POINT and CHARINT are INTEGER although the latter also contains
    // CHAR. An empty type is BLOB, and one that matches nothing, like BOOLEAN, is NUMERIC.
    const struct {
        const char *type;
        Field::TypeAffinity affinity;
    } cases[] = {
        {"BIGINT", Field::INTEGER},  {"integer", Field::INTEGER}, {"POINT", Field::INTEGER},
        {"VARCHAR", Field::TEXT},    {"clob", Field::TEXT},       {"TEXT", Field::TEXT},
        {"BLOB", Field::BLOB},       {"", Field::BLOB},           {"DOUBLE", Field::REAL},
        {"Float", Field::REAL},      {"REAL", Field::REAL},       {"BOOLEAN", Field::NUMERIC},
        {"DECIMAL", Field::NUMERIC}, {"CHARINT", Field::INTEGER},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        Field field(0, "f", c.type);
        EXPECT_EQ(field.getTypeAffinity(), c.affinity);
        // Each bool adds 0 or 1, so a sum of 1 means that exactly one of the five answers is true.
        EXPECT_EQ(field.isINTEGER() + field.isREAL() + field.isTEXT() + field.isBLOB() + field.isNUMERIC(), 1);
    }
}

// check wants a plain identifier and a type that is not empty. It is stricter than parse, which
// also takes a quoted name with a blank in it.
TEST(Field, Check)
{
    EXPECT_TRUE(Field(0, "_ab9", "TEXT").check());
    EXPECT_FALSE(Field(0, "9a", "TEXT").check());
    EXPECT_FALSE(Field(0, "a b", "TEXT").check());
    EXPECT_FALSE(Field(0, "a-b", "TEXT").check());
    EXPECT_FALSE(Field(0, "", "TEXT").check());
    EXPECT_FALSE(Field(0, "a", "").check());
}

TEST(Field, SerializesFlagsInFixedOrder)
{
    Field id(0, "id", "VARCHAR", 64);
    id.setDefaultValue("0");
    id.setNotNull();
    EXPECT_EQ(id.serialize("  "), "  id VARCHAR(64) NOT NULL DEFAULT 0");

    // The setters run in an order unlike the expected text, to show that serialize decides the
    // order of the clauses. One length prints as (64), two as (10,2).
    Field all(1, "x", "DECIMAL", 10, 2);
    all.setReferences("t", "c");
    all.setUnique();
    all.setAutoIncrment();
    all.setForeignKey();
    all.setPrimaryKey();
    EXPECT_EQ(all.serialize(""), "x DECIMAL(10,2) PRIMARY KEY FOREIGN KEY AUTOINCREMENT UNIQUE REFERENCES t(c)");
}

TEST(Field, ClauseGettersReportWhatIsMissing)
{
    Field plain(0, "name", "TEXT");
    Incident incident;
    // An empty string or 0 stands for a missing clause, so it is the incident that tells a caller
    // whether there was one. Each call replaces the message of the one before.
    EXPECT_EQ(plain.getDefaultValue(incident), "");
    EXPECT_EQ(incident.getMessage(), "Field[name] no DEFAULT!");
    EXPECT_EQ(incident.getFunctionName(), "getDefaultValue");
    EXPECT_EQ(plain.getTypeLength(incident), 0u);
    EXPECT_EQ(incident.getMessage(), "Field[name] no TYPE_LENGTH!");
    EXPECT_EQ(plain.getPrecisionLength(incident), 0u);
    EXPECT_EQ(incident.getMessage(), "Field[name] no PRECISION_LENGTH!");
    EXPECT_EQ(plain.getReferenceTable(incident), "");
    EXPECT_EQ(incident.getMessage(), "Field[name] no REFERENCES!");
    EXPECT_EQ(plain.getReferenceField(incident), "");
    EXPECT_EQ(incident.getMessage(), "Field[name] no REFERENCES!");
    EXPECT_EQ(incident.getFilename(), "src/Field");

    Field full(0, "n", "DECIMAL", 10, 2);
    full.setDefaultValue("'x'");
    full.setReferences("t", "c");
    // The incident still holds the last failure of the plain field; a getter that finds its clause
    // must reset it.
    EXPECT_EQ(full.getDefaultValue(incident), "'x'");
    EXPECT_TRUE(incident.succeeded());
    EXPECT_EQ(full.getTypeLength(incident), 10u);
    EXPECT_EQ(full.getPrecisionLength(incident), 2u);
    EXPECT_EQ(full.getReferenceTable(incident), "t");
    EXPECT_EQ(full.getReferenceField(incident), "c");
    EXPECT_TRUE(incident.succeeded());
}
