#include "sqlite/SqliteAssistant.h"
#include "sqlite/SqliteConnection.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <utility>

using quelt::common::Incident;
using quelt::sqlite::baseapi::SqliteAssistant;
using quelt::sqlite::baseapi::SqliteConnection;
using testsupport::TempDir;

namespace {

bool exists(const std::string &path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0;
}

void run(const SqliteConnection &db, const std::string &sql)
{
    Incident incident;
    SqliteAssistant::executeSql(db.get(), sql, incident);
    ASSERT_TRUE(incident.succeeded()) << incident.toString("; ");
}

} // namespace

// SQLite removes a WAL database's -wal file when its last connection
// closes, so the file tells whether the connection is still open.
TEST(SqliteConnection, ClosesOnceWhereverItWasMoved)
{
    TempDir dir;
    const std::string wal = dir.file("first.db-wal");
    Incident incident;
    SqliteConnection kept;
    {
        SqliteConnection opened = SqliteConnection::openReadWrite(dir.file("first.db"), incident);
        ASSERT_TRUE(opened) << incident.toString("; ");
        run(opened, "PRAGMA journal_mode=WAL; CREATE TABLE t(n INTEGER); INSERT INTO t VALUES (1);");
        ASSERT_TRUE(exists(wal));
        SqliteConnection moved(std::move(opened));
        EXPECT_FALSE(opened);
        kept = std::move(moved);
        EXPECT_FALSE(moved);
    }
    EXPECT_TRUE(exists(wal));
    run(kept, "INSERT INTO t VALUES (2)");

    // Taking another connection closes the one held.
    kept = SqliteConnection::openReadWrite(dir.file("second.db"), incident);
    EXPECT_FALSE(exists(wal));
    ASSERT_TRUE(kept);
    kept.close();
    EXPECT_FALSE(kept);

    EXPECT_FALSE(SqliteConnection::openReadOnly(dir.file("absent.db"), incident));
    EXPECT_FALSE(incident.succeeded());
}
