#include "common/CommonException.h"
#include "sqlite/ResultSet.h"
#include "sqlite/SqliteAssistant.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

using quelt::common::CommonException;
using quelt::common::Incident;
using quelt::sqlite::baseapi::ColValue;
using quelt::sqlite::baseapi::ResultSet;
using quelt::sqlite::baseapi::SqliteAssistant;

namespace {
ResultSet queried(const std::string &sql)
{
    Incident incident;
    void *db = SqliteAssistant::openDatabase("", incident);
    ResultSet result;
    SqliteAssistant::query(db, 0, sql, result, incident);
    EXPECT_TRUE(incident.succeeded()) << incident.toString("; ");
    SqliteAssistant::closeDatabase(db);
    return result;
}

// The exception a lookup throws, as "function: text".
std::string thrown(const std::function<void()> &lookup)
{
    try {
        lookup();
    } catch (const CommonException &e) {
        EXPECT_EQ(e.getCode(), -1);
        EXPECT_EQ(e.getFilename(), "src/ResultSet");
        EXPECT_EQ(e.getMessage(), "");
        return e.getFunctionName() + ": " + e.what();
    }
    return "nothing thrown";
}

const char *const FIVE_ROWS = "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 5) "
                              "SELECT x AS ROWID, x * 10 AS rowid, 'v' || x AS text FROM n";
} // namespace

TEST(ResultSet, NamesAreMatchedUpperCasedAndTheFirstOfTwinsWins)
{
    ResultSet result = queried(FIVE_ROWS);
    EXPECT_EQ(result.getColNamesRef(), (std::vector<std::string>{"ROWID", "rowid", "text"}));
    EXPECT_EQ(result.getColName(1), "rowid");
    for (const char *name : {"ROWID", "rowid", "RowId"})
        EXPECT_EQ(result.getValue(4, name)->getIntegerValue(), 5) << name;
    EXPECT_EQ(result.getValue(4, 1)->getIntegerValue(), 50);
    EXPECT_EQ(result.getValue(0, "Text")->getTextValue(), "v1");
}

TEST(ResultSet, BadLookupsThrow)
{
    ResultSet result = queried(FIVE_ROWS);
    const struct {
        std::function<void()> lookup;
        const char *expected;
    } cases[] = {
        {[&] { result.getValue(0, "Nope"); }, "getValue: colName[Nope] not exist!"},
        {[&] { result.listColValues("Nope"); }, "listColValues: colName[Nope] not exist!"},
        {[&] { result.getValue(5, 0); }, "getRowRef: rowIndex[5] overflow[5]!"},
        {[&] { result.getValue(5, "text"); }, "getRowRef: rowIndex[5] overflow[5]!"},
        {[&] { result.getRowRef(7); }, "getRowRef: rowIndex[7] overflow[5]!"},
        {[&] { result.getValue(0, 3); }, "getValue: colIndex[3] overflow[3]!"},
        {[&] { result.getColName(3); }, "getColName: colIndex[3] overflow[3]!"},
        {[&] { result.listColValues(3); }, "listColValues: colIndex[3] overflow[3]!"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(thrown(c.lookup), c.expected);

    ResultSet empty;
    EXPECT_EQ(thrown([&] { empty.getColName(0); }), "getColName: colIndex[0] overflow[0]!");
}

TEST(ResultSet, CellsOutliveTheirResult)
{
    ResultSet result = queried(FIVE_ROWS);
    std::vector<std::shared_ptr<ColValue>> texts = result.listColValues("TEXT");
    std::shared_ptr<ColValue> first = result.getValue(0, 0);
    result.clear();
    EXPECT_EQ(result.getColsNum(), 0u);
    EXPECT_EQ(result.getRowsNum(), 0u);
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[4]->getTextValue(), "v5");
    EXPECT_EQ(first->getIntegerValue(), 1);

    ResultSet none = queried("SELECT 1 AS a WHERE 0");
    EXPECT_TRUE(none.listColValues("a").empty());
}

TEST(ResultSet, DisplayForms)
{
    ResultSet result = queried("SELECT 1 AS n, 'x' AS t, NULL AS z UNION ALL SELECT 2, x'0aff', 1.5");
    std::ostringstream table;
    result.display(table, ResultSet::DISPLAY_AS_TABLE);
    EXPECT_EQ(table.str(), "n\tt\tz\n1\tx\t<NULL>\n2\t0aff\t1.5\n");
    std::ostringstream lines;
    result.display(lines, 0);
    EXPECT_EQ(lines.str(), "n: 1\nt: x\nz: <NULL>\n\nn: 2\nt: 0aff\nz: 1.5\n\n");
}
