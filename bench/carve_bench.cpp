// Carving throughput: generates once a message database of about 200 MB
// (cached in the build folder), then carves its message table with one
// thread and with the thread count the readers use, each run in a process
// of its own so that its peak memory is its own.
#include "Database.h"
#include "SeekEventHandler.h"
#include "SqliteDatabaseSeeker.h"
#include "SqliteFacility.h"
#include "Table.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

using quelt::common::Incident;
using namespace quelt::sqlite;

namespace {

const char *const CREATE_MESSAGE =
    "CREATE TABLE message (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, guid TEXT UNIQUE NOT NULL, "
    "text TEXT, replace INTEGER DEFAULT 0, service_center TEXT, handle_id INTEGER DEFAULT 0, "
    "subject TEXT, country TEXT, attributedBody BLOB, version INTEGER DEFAULT 0, type INTEGER DEFAULT 0, "
    "service TEXT, account TEXT, account_guid TEXT, error INTEGER DEFAULT 0, date INTEGER, "
    "date_read INTEGER, date_delivered INTEGER, is_delivered INTEGER DEFAULT 0, "
    "is_finished INTEGER DEFAULT 0, is_from_me INTEGER DEFAULT 0, is_read INTEGER DEFAULT 0, "
    "is_sent INTEGER DEFAULT 0, cache_roomnames TEXT, group_title TEXT, message_summary_info BLOB)";
// As the message seeker carves it: text and handle_id are required.
const char *const CARVE_MESSAGE =
    "CREATE TABLE message (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, guid TEXT UNIQUE NOT NULL, "
    "text TEXT NOT NULL, replace INTEGER DEFAULT 0, service_center TEXT, handle_id INTEGER NOT NULL, "
    "subject TEXT, country TEXT, attributedBody BLOB, version INTEGER DEFAULT 0, type INTEGER DEFAULT 0, "
    "service TEXT, account TEXT, account_guid TEXT, error INTEGER DEFAULT 0, date INTEGER, "
    "date_read INTEGER, date_delivered INTEGER, is_delivered INTEGER DEFAULT 0, "
    "is_finished INTEGER DEFAULT 0, is_from_me INTEGER DEFAULT 0, is_read INTEGER DEFAULT 0, "
    "is_sent INTEGER DEFAULT 0, cache_roomnames TEXT, group_title TEXT, message_summary_info BLOB)";
const long long TARGET_BYTES = 200LL * 1000 * 1000;

void require(sqlite3 *db, int rc, const char *what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

struct Random {
    unsigned long long state;
    unsigned next()
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<unsigned>(state >> 33);
    }
};

std::string words(Random &random, unsigned length)
{
    static const char *const PIECES[] = {"ok ", "see you ", "明天见 ", "好的，收到 ", "meeting at ", "10:30 ",
                                         "验证码 ", "thanks! ", "在吗？ ", "http://example.com/x "};
    std::string text;
    while (text.size() < length)
        text += PIECES[random.next() % 10];
    return text;
}

std::string bytes(Random &random, unsigned length)
{
    std::string blob(length, '\0');
    for (char &c : blob)
        c = static_cast<char>(random.next());
    return blob;
}

void generate(const std::string &path)
{
    std::remove(path.c_str());
    std::string building = path + ".part";
    std::remove(building.c_str());
    sqlite3 *db = nullptr;
    require(db, sqlite3_open(building.c_str(), &db), "open");
    for (const char *sql : {"PRAGMA page_size=4096", "PRAGMA auto_vacuum=NONE", "PRAGMA secure_delete=OFF",
                            "PRAGMA journal_mode=DELETE", "PRAGMA synchronous=OFF"})
        require(db, sqlite3_exec(db, sql, nullptr, nullptr, nullptr), sql);
    require(db, sqlite3_exec(db, CREATE_MESSAGE, nullptr, nullptr, nullptr), "create");
    require(db, sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), "begin");
    sqlite3_stmt *insert = nullptr;
    std::string sql = "INSERT INTO message VALUES(NULL";
    for (int i = 1; i < 26; ++i)
        sql += ",?";
    sql += ")";
    require(db, sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr), "prepare");
    Random random{42};
    for (long long row = 1;; ++row) {
        if (row % 20000 == 0) {
            sqlite3_int64 pages = 0;
            sqlite3_stmt *count = nullptr;
            sqlite3_prepare_v2(db, "PRAGMA page_count", -1, &count, nullptr);
            if (sqlite3_step(count) == SQLITE_ROW)
                pages = sqlite3_column_int64(count, 0);
            sqlite3_finalize(count);
            if (pages * 4096 >= TARGET_BYTES)
                break;
        }
        char guid[48];
        std::snprintf(guid, sizeof guid, "%08X-%04X-%04X-%04X-%012llX", random.next(), random.next() & 0xFFFF,
                      random.next() & 0xFFFF, random.next() & 0xFFFF, static_cast<unsigned long long>(row));
        unsigned textLength = random.next() % 50 == 0 ? 5000 : 10 + random.next() % 200;
        std::string text = words(random, textLength);
        std::string body = bytes(random, 60 + random.next() % 300);
        long long date = 500000000LL + row * 37;
        int column = 1;
        auto bindText = [&](const std::string &value) {
            sqlite3_bind_text(insert, column++, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        };
        auto bindInt = [&](long long value) { sqlite3_bind_int64(insert, column++, value); };
        auto bindNull = [&]() { sqlite3_bind_null(insert, column++); };
        bindText(guid);
        bindText(text);
        bindInt(0);
        bindNull();
        bindInt(1 + random.next() % 300);
        bindNull();
        bindText("cn");
        sqlite3_bind_blob(insert, column++, body.data(), static_cast<int>(body.size()), SQLITE_TRANSIENT);
        bindInt(10);
        bindInt(0);
        bindText(random.next() % 2 ? "SMS" : "iMessage");
        bindText("e:user@example.com");
        bindText("A1B2C3D4-0000-1111-2222-333344445555");
        bindInt(0);
        bindInt(date);
        bindInt(date + random.next() % 1000);
        bindInt(date + 3);
        bindInt(1);
        bindInt(1);
        bindInt(random.next() % 2);
        bindInt(1);
        bindInt(random.next() % 2);
        bindNull();
        bindNull();
        std::string summary = bytes(random, random.next() % 40);
        sqlite3_bind_blob(insert, column++, summary.data(), static_cast<int>(summary.size()), SQLITE_TRANSIENT);
        require(db, sqlite3_step(insert), "insert");
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    require(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), "commit");
    require(db, sqlite3_exec(db, "DELETE FROM message WHERE ROWID % 5 = 0", nullptr, nullptr, nullptr), "delete");
    sqlite3_close(db);
    std::rename(building.c_str(), path.c_str());
}

// Counts the records found at a live cell of their page and the others.
// A live cell is recognised by where its second serial type lies, decoded
// forwards from the cell pointer array.
class CountingHandler : public SeekEventHandler {
public:
    CountingHandler(const char *data, unsigned pageSize) : data_(data), pageSize_(pageSize) {}
    void seekingPage(unsigned pageNumber) override
    {
        Incident incident;
        const char *page = data_ + static_cast<size_t>(pageNumber - 1) * pageSize_;
        liveOffsets_.clear();
        for (unsigned cell : SqliteFacility::parseCellOffsetArrayInBtreeTablePage(page, pageSize_, incident)) {
            unsigned at = cell;
            for (int part = 0; part < 4 && at < pageSize_; ++part) { // payload size, rowid, header size, first type
                unsigned consumed = 0;
                SqliteFacility::parseVarint(page + at, pageSize_ - at, consumed, incident);
                at += incident.succeeded() ? consumed : pageSize_;
            }
            liveOffsets_.push_back(at);
        }
    }
    void seekedPage(unsigned) override {}
    unsigned seekedRecord(std::shared_ptr<Record> &record) override
    {
        auto head = record->getRecordSkippedHead();
        unsigned offset = head->getFirstFieldTypeOffset() + head->getFirstFieldTypeBytes();
        bool live = head->isValid(RecordSkippedHead::FIRST_FIELD_TYPE)
            && std::find(liveOffsets_.begin(), liveOffsets_.end(), offset) != liveOffsets_.end();
        ++(live ? liveRecords : deletedRecords);
        return 1;
    }
    unsigned liveRecords = 0;
    unsigned deletedRecords = 0;

private:
    const char *data_;
    unsigned pageSize_;
    std::vector<unsigned> liveOffsets_;
};

// A record needs a guid of 36 characters to count.
class GuidFilter : public RecordFilter {
public:
    bool check(const std::shared_ptr<Record> &record) const override
    {
        auto guid = record->getFieldValueByFieldIndex(1);
        return guid && guid->isText() && guid->getLocalSize() == 36;
    }
};

long peakRssKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 6, "VmHWM:") == 0)
            return std::atol(line.c_str() + 6);
    }
    return -1;
}

long long countRows(const std::string &path, const std::string &expression)
{
    sqlite3 *db = nullptr;
    long long value = -1;
    sqlite3_stmt *statement = nullptr;
    std::string sql = "SELECT " + expression + " FROM message";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return value;
}

int run(const std::string &path, unsigned threads)
{
    auto start = std::chrono::steady_clock::now();
    Incident incident;
    std::unique_ptr<schema::Table> table(schema::Table::parse(CARVE_MESSAGE, incident));
    Database database;
    database.open(path, incident);
    if (!table || !incident.succeeded()) {
        std::fprintf(stderr, "%s\n", incident.getMessage().c_str());
        return 1;
    }
    GuidFilter filter;
    SqliteDatabaseSeeker seeker(database, *table, &filter, true);
    std::shared_ptr<char> data = database.getData(incident);
    std::vector<std::unique_ptr<CountingHandler>> handlers;
    std::vector<SeekEventHandler *> pointers;
    for (unsigned i = 0; i < threads; ++i) {
        handlers.emplace_back(new CountingHandler(data.get(), database.getPageSize()));
        pointers.push_back(handlers.back().get());
    }
    unsigned total = seeker.seek(threads, nullptr, pointers.data(), incident);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    unsigned live = 0, deleted = 0;
    for (const auto &handler : handlers) {
        live += handler->liveRecords;
        deleted += handler->deletedRecords;
    }
    double megabytes = static_cast<double>(database.getPages()) * database.getPageSize() / 1e6;
    long rss = peakRssKb();
    std::printf("threads %2u: %.1f MB in %.2f s = %.1f MB/s; records %u (live %u, deleted %u); "
                "peak RSS %.1f MB (%.0f%% of the file)\n",
                threads, megabytes, seconds, megabytes / seconds, total, live, deleted, rss * 1024 / 1e6,
                100.0 * rss * 1024 / (megabytes * 1e6));
    return incident.succeeded() ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    std::string path = std::string(LOOMFIX_BENCH_CACHE) + "/carve_bench_v1.db";
    if (argc == 3 && std::string(argv[1]) == "--run")
        return run(path, static_cast<unsigned>(std::atoi(argv[2])));

    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
        std::printf("generating %s ...\n", path.c_str());
        std::fflush(stdout);
        generate(path);
        ::stat(path.c_str(), &info);
    }
    std::printf("file: %s, %.1f MB; its table holds %lld live rows and had %lld more, deleted\n", path.c_str(),
                info.st_size / 1e6, countRows(path, "count(*)"), countRows(path, "max(ROWID) - count(*)"));
    unsigned cores = std::thread::hardware_concurrency();
    unsigned readers = cores > 2 ? cores - 2 : 1;
    for (unsigned threads : {1u, readers}) {
        std::fflush(stdout);
        std::string command = std::string(argv[0]) + " --run " + std::to_string(threads);
        if (std::system(command.c_str()) != 0)
            return 1;
    }
    return 0;
}
