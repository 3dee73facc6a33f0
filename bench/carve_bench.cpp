// Carving throughput: generates once a database of about 200 MB (cached in
// the build folder) whose 20-column table, every column nullable, lost one
// row in five, then carves that table two ways: as the product's seekers do
// (two columns required and a filter that wants a number and a text), and
// keeping every record. Each run is a process of its own, so that its peak
// memory is its own.
//
//   carve_bench            both ways, with 1 thread and with 6
//   carve_bench --run WAY THREADS    one run (WAY: product or keep)
//   carve_bench --digest   as the first, each run also printing a digest of
//                          the records it carved: two builds that carve the
//                          same records print the same digests
//   carve_bench --alike    as the first (and with --digest as that), on a
//                          database of about 10 MB whose rows begin alike:
//                          one set of serial types, the same first four
//                          values, a row number after them; after one row in
//                          five was deleted, shorter rows took the tails of
//                          half the freed cells, cutting them short. Every
//                          deleted record there begins as thousands of live
//                          rows do, so a copy check that compares a record
//                          with each of those shows at once.
//   carve_bench --overlapping [LEAVES]   keeping every record, with 1 thread
//                          and with 6 (and with --digest as that), a table
//                          on LEAVES leaves (4,000 unless given) of 512 bytes
//                          that no tree reaches, each of two live rows around
//                          six deleted ones, their rowid ranges all
//                          overlapping; then its twin whose leaves each have
//                          a range of their own (--disjoint [LEAVES] alone).
//                          Every deleted record's rowid lies in the range of
//                          most leaves, so a copy check that reads each leaf
//                          whose range holds a rowid shows at once.
//   carve_bench --shared [LEAVES]   as --overlapping, on leaves that each
//                          hold the first leaf's live rows, rowids and
//                          values, as old copies of one leaf do; then the
//                          disjoint twin. A copy check whose cost grows with
//                          the live rows of one rowid shows as the first
//                          taking many times the second's time.
#include "CarveKit.h"
#include "carve/Database.h"
#include "carve/SeekEventHandler.h"
#include "carve/SqliteDatabaseSeeker.h"
#include "schema/Table.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

using quelt::common::Incident;
using namespace quelt::sqlite;

namespace {

const unsigned COLUMNS = 20;
const long long TARGET_BYTES = 200LL * 1000 * 1000;
const long long ALIKE_TARGET_BYTES = 10LL * 1000 * 1000;
// The columns that hold one value in every row of the alike database, and
// the row number's.
const unsigned ALIKE_COLUMNS = 4;
const unsigned ROW_NUMBER_COLUMN = 4;
const unsigned ALIKE_TEXT_BYTES = 20;
const unsigned ALIKE_BLOB_BYTES = 16;
const unsigned PAGE_SIZE = 4096;
const unsigned THREAD_COUNTS[] = {1, 6};
// The table of the databases of leaves that no tree reaches.
const char *const LEAVES_TABLE = "log";

// Column c<i> has the affinity TYPES[i % 6].
const char *const TYPES[] = {"INTEGER", "TEXT", "INTEGER", "REAL", "TEXT", "BLOB"};

std::string createTable(const char *notNullColumns[], size_t notNullCount)
{
    std::string sql = "CREATE TABLE item (";
    for (unsigned i = 0; i < COLUMNS; ++i) {
        std::string name = "c" + std::to_string(i);
        sql += (i ? ", " : "") + name + " " + TYPES[i % 6];
        for (size_t k = 0; k < notNullCount; ++k)
            if (name == notNullColumns[k])
                sql += " NOT NULL";
    }
    return sql + ")";
}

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
    static const char *const FRAGMENTS[] = {"ok ", "see you ", "明天见 ", "好的，收到 ", "meeting at ", "10:30 ",
                                         "验证码 ", "thanks! ", "在吗？ ", "http://example.com/x "};
    std::string text;
    while (text.size() < length)
        text += FRAGMENTS[random.next() % 10];
    return text;
}

void bindColumn(sqlite3_stmt *insert, unsigned column, long long row, Random &random)
{
    int at = static_cast<int>(column + 1);
    if (column > 1 && random.next() % 5 == 0) {
        sqlite3_bind_null(insert, at);
        return;
    }
    switch (column % 6) {
    case 0:
    case 2:
        sqlite3_bind_int64(insert, at, column == 0 ? row * 1000003LL : static_cast<long long>(random.next() % 100000));
        break;
    case 3: sqlite3_bind_double(insert, at, random.next() / 7.0); break;
    case 5: {
        std::string blob(4 + random.next() % 24, '\0');
        for (char &c : blob)
            c = static_cast<char>(random.next());
        sqlite3_bind_blob(insert, at, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
        break;
    }
    default: {
        unsigned length = random.next() % 200 == 0 ? 3000 : 4 + random.next() % 40;
        std::string text = words(random, length);
        sqlite3_bind_text(insert, at, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    }
}

// A value of the alike database: the first columns' are the same in every
// row, the next one numbers the row, and every other has one width in
// every row, never NULL.
void bindAlikeColumn(sqlite3_stmt *insert, unsigned column, long long row, Random &random)
{
    static const char *const SHARED_TEXT = "every row begins with this text";
    int at = static_cast<int>(column + 1);
    if (column == ROW_NUMBER_COLUMN) {
        char number[ALIKE_TEXT_BYTES + 1];
        std::snprintf(number, sizeof number, "row %016lld", row);
        sqlite3_bind_text(insert, at, number, -1, SQLITE_TRANSIENT);
        return;
    }
    bool shared = column < ALIKE_COLUMNS;
    switch (column % 6) {
    case 0:
    case 2:
        sqlite3_bind_int64(insert, at, shared ? 1000003 + column : 100000 + random.next() % 100000);
        break;
    case 3: sqlite3_bind_double(insert, at, shared ? 0.5 : random.next() / 7.0); break;
    case 5: {
        std::string blob(ALIKE_BLOB_BYTES, '\0');
        for (char &c : blob)
            c = static_cast<char>(random.next());
        sqlite3_bind_blob(insert, at, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
        break;
    }
    default: {
        std::string text(ALIKE_TEXT_BYTES, 'a');
        for (char &c : text)
            c = static_cast<char>('a' + random.next() % 26);
        sqlite3_bind_text(insert, at, shared ? SHARED_TEXT : text.c_str(), -1, SQLITE_TRANSIENT);
    }
    }
}

// Shorter rows under the rowids of half the deleted ones (of rows up to
// lastRow): each goes into its rowid's leaf and takes the tail of a freed
// cell there.
void cutFreedCells(sqlite3 *db, long long lastRow)
{
    const long long EVERY = 10;
    std::string sql = "INSERT INTO item (";
    for (unsigned i = 0; i <= ROW_NUMBER_COLUMN; ++i)
        sql += "c" + std::to_string(i) + ", ";
    sql += "rowid) VALUES (?";
    for (unsigned i = 0; i <= ROW_NUMBER_COLUMN; ++i)
        sql += ",?";
    sql += ")";
    sqlite3_stmt *insert = nullptr;
    require(db, sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr), "prepare");
    Random random{7};
    for (long long rowid = EVERY; rowid <= lastRow; rowid += EVERY) {
        for (unsigned column = 0; column <= ROW_NUMBER_COLUMN; ++column)
            bindAlikeColumn(insert, column, rowid, random);
        sqlite3_bind_int64(insert, ROW_NUMBER_COLUMN + 2, rowid);
        require(db, sqlite3_step(insert), "insert");
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
}

void generate(const std::string &path, bool alike)
{
    std::string building = path + ".part";
    std::remove(building.c_str());
    sqlite3 *db = nullptr;
    require(db, sqlite3_open(building.c_str(), &db), "open");
    for (const char *sql : {"PRAGMA page_size=4096", "PRAGMA auto_vacuum=NONE", "PRAGMA secure_delete=OFF",
                            "PRAGMA journal_mode=DELETE", "PRAGMA synchronous=OFF"})
        require(db, sqlite3_exec(db, sql, nullptr, nullptr, nullptr), sql);
    require(db, sqlite3_exec(db, createTable(nullptr, 0).c_str(), nullptr, nullptr, nullptr), "create");
    require(db, sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), "begin");
    sqlite3_stmt *insert = nullptr;
    std::string sql = "INSERT INTO item VALUES(?";
    for (unsigned i = 1; i < COLUMNS; ++i)
        sql += ",?";
    sql += ")";
    require(db, sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr), "prepare");
    Random random{42};
    long long lastRow = 0;
    for (long long row = 1;; ++row) {
        if (row % 20000 == 0) {
            sqlite3_stmt *count = nullptr;
            sqlite3_prepare_v2(db, "PRAGMA page_count", -1, &count, nullptr);
            long long pages = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int64(count, 0) : 0;
            sqlite3_finalize(count);
            if (pages * PAGE_SIZE >= (alike ? ALIKE_TARGET_BYTES : TARGET_BYTES)) {
                lastRow = row - 1;
                break;
            }
        }
        for (unsigned column = 0; column < COLUMNS; ++column)
            (alike ? bindAlikeColumn : bindColumn)(insert, column, row, random);
        require(db, sqlite3_step(insert), "insert");
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    require(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), "commit");
    require(db, sqlite3_exec(db, "DELETE FROM item WHERE rowid % 5 = 0", nullptr, nullptr, nullptr), "delete");
    if (alike)
        cutFreedCells(db, lastRow);
    sqlite3_close(db);
    std::rename(building.c_str(), path.c_str());
}

// FNV-1a, 64 bits.
class Hash {
public:
    void add(const void *data, size_t size)
    {
        const unsigned char *bytes = static_cast<const unsigned char *>(data);
        for (size_t i = 0; i < size; ++i)
            value_ = (value_ ^ bytes[i]) * 1099511628211ULL;
    }
    template <typename T> void add(T number) { add(&number, sizeof number); }
    uint64_t value() const { return value_; }

private:
    uint64_t value_ = 14695981039346656037ULL;
};

// A record's page, status and values in column order, each value with its
// type, place, size, partial mark and bytes.
uint64_t recordHash(const Record &record)
{
    Hash hash;
    hash.add(record.getPageNumber());
    hash.add(record.isLive());
    hash.add(record.isPartial());
    for (unsigned index : record.getAllFieldIndexes()) {
        std::shared_ptr<FieldValue> value = record.getFieldValueByFieldIndex(index);
        hash.add(index);
        hash.add(value->getFieldType());
        hash.add(value->getLocalOffset());
        hash.add(value->getLocalSize());
        hash.add(value->isPartial());
        if (value->isInteger() || value->isNull()) {
            hash.add(value->isNull() ? 0LL : value->getIntegerValue());
        } else if (value->isReal()) {
            double real = value->getRealValue();
            hash.add(&real, sizeof real);
        } else if (value->isText()) {
            std::string text = value->getTextValue();
            hash.add(text.size());
            hash.add(text.data(), text.size());
        } else if (value->isBlob()) {
            unsigned size = 0;
            std::shared_ptr<char> blob = value->getBlobValue(size);
            hash.add(size);
            if (blob)
                hash.add(blob.get(), size);
        }
    }
    return hash.value();
}

class CountingHandler : public SeekEventHandler {
public:
    explicit CountingHandler(bool digest = false) : digest_(digest) {}
    void seekingPage(unsigned) override {}
    void seekedPage(unsigned) override {}
    unsigned seekedRecord(std::shared_ptr<Record> &record) override
    {
        live += record->isLive();
        if (digest_)
            hashes.push_back(recordHash(*record));
        return 1;
    }
    unsigned live = 0;
    std::vector<uint64_t> hashes;

private:
    bool digest_;
};

// Independent of which thread carved which record: the records' hashes in
// ascending order, hashed.
uint64_t digestOf(const std::vector<CountingHandler> &handlers)
{
    std::vector<uint64_t> all;
    for (const CountingHandler &handler : handlers)
        all.insert(all.end(), handler.hashes.begin(), handler.hashes.end());
    std::sort(all.begin(), all.end());
    Hash hash;
    hash.add(all.data(), all.size() * sizeof(uint64_t));
    return hash.value();
}

class KeepEverything : public RecordFilter {
public:
    bool check(const std::shared_ptr<Record> &) const override { return true; }
};

// As the message seeker's filter: a number in one column, a non-empty text
// in another.
class ProductFilter : public RecordFilter {
public:
    bool check(const std::shared_ptr<Record> &record) const override
    {
        auto number = record->getFieldValueByFieldName("c2");
        if (!number || !number->isInteger())
            return false;
        auto text = record->getFieldValueByFieldName("c1");
        return text && text->isText() && text->getLocalSize() > 0;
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

// What a run carves: a file, and the CREATE TABLE text it is given for
// each way it is carved (none where the way is not taken). selector gives
// the options that choose it again, for a run of its own.
struct Workload {
    std::string path;
    std::string productTable;
    std::string keepTable;
    std::string selector;
    unsigned leaves = 0; // of a database of leaves that no tree reaches
    testsupport::LeafRowids rowids = testsupport::LeafRowids::Disjoint;
};

int run(const Workload &workload, const std::string &way, unsigned threads, bool digest)
{
    const std::string &path = workload.path;
    bool product = way == "product";
    auto start = std::chrono::steady_clock::now();
    Incident incident;
    std::unique_ptr<schema::Table> table(
        schema::Table::parse(product ? workload.productTable : workload.keepTable, incident));
    Database database;
    database.open(path, incident);
    if (!table || !incident.succeeded()) {
        std::fprintf(stderr, "%s\n", incident.getMessage().c_str());
        return 1;
    }
    KeepEverything keep;
    ProductFilter productFilter;
    RecordFilter *filter = product ? static_cast<RecordFilter *>(&productFilter) : &keep;
    SqliteDatabaseSeeker seeker(database, *table, filter, true);
    std::vector<CountingHandler> handlers(threads, CountingHandler(digest));
    std::vector<SeekEventHandler *> pointers;
    for (CountingHandler &handler : handlers)
        pointers.push_back(&handler);
    unsigned total = seeker.seek(threads, nullptr, pointers.data(), incident);
    unsigned live = 0;
    for (const CountingHandler &handler : handlers)
        live += handler.live;
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double megabytes = static_cast<double>(database.getPages()) * database.getPageSize() / 1e6;
    long rss = peakRssKb();
    std::printf("%-7s threads %u: %.1f MB in %.2f s = %.1f MB/s; records %u (live %u); peak RSS %.1f MB (%.0f%% of the "
                "file)\n",
                way.c_str(), threads, megabytes, seconds, megabytes / seconds, total, live, rss * 1024 / 1e6,
                100.0 * rss * 1024 / (megabytes * 1e6));
    if (digest)
        std::printf("%-7s threads %u: digest %016llx\n", way.c_str(), threads,
                    static_cast<unsigned long long>(digestOf(handlers)));
    return incident.succeeded() ? 0 : 1;
}

long long countRows(const std::string &path, const char *expression)
{
    sqlite3 *db = nullptr;
    long long value = -1;
    sqlite3_stmt *statement = nullptr;
    std::string sql = std::string("SELECT ") + expression + " FROM item";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return value;
}

// The CREATE TABLE text of a table of a database file, or "".
std::string createTableOf(const std::string &path, const char *table)
{
    sqlite3 *db = nullptr;
    sqlite3_stmt *statement = nullptr;
    std::string sql;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE name = ?", -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_bind_text(statement, 1, table, -1, SQLITE_STATIC) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
        sql = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return sql;
}

Workload itemWorkload(bool alike)
{
    static const char *REQUIRED[] = {"c1", "c2"};
    Workload workload;
    workload.path = std::string(LOOMFIX_BENCH_CACHE) + (alike ? "/carve_bench_alike.db" : "/carve_bench_v2.db");
    workload.productTable = createTable(REQUIRED, 2);
    workload.keepTable = createTable(nullptr, 0);
    workload.selector = alike ? " --alike" : "";
    return workload;
}

// The option that chooses a database of leaves that no tree reaches, and
// what its rowid ranges are, by how its rowids lie.
struct LeavesOption {
    testsupport::LeafRowids rowids;
    const char *option;
    const char *ranges;
};
const LeavesOption LEAVES_OPTIONS[] = {
    {testsupport::LeafRowids::Disjoint, "--disjoint", "disjoint"},
    {testsupport::LeafRowids::Overlapping, "--overlapping", "overlapping"},
    {testsupport::LeafRowids::Shared, "--shared", "those of one leaf, its live rows on every leaf"},
};

const LeavesOption &leavesOption(testsupport::LeafRowids rowids)
{
    return *std::find_if(std::begin(LEAVES_OPTIONS), std::end(LEAVES_OPTIONS),
                         [rowids](const LeavesOption &option) { return option.rowids == rowids; });
}

// A database of leaves that no tree reaches, made once in the build folder.
Workload leavesWorkload(unsigned leaves, testsupport::LeafRowids rowids)
{
    const std::string dir = std::string(LOOMFIX_BENCH_CACHE) + "/carve_bench_leaves";
    ::mkdir(dir.c_str(), 0755);
    Workload workload;
    workload.path = testsupport::unreachedLeavesPath(dir, leaves, rowids);
    struct stat info;
    if (::stat(workload.path.c_str(), &info) != 0) {
        std::printf("generating %s ...\n", workload.path.c_str());
        std::fflush(stdout);
        testsupport::unreachedLeavesFixture(dir, leaves, rowids);
    }
    workload.keepTable = createTableOf(workload.path, LEAVES_TABLE);
    workload.selector = std::string(" ") + leavesOption(rowids).option + " " + std::to_string(leaves);
    workload.leaves = leaves;
    workload.rowids = rowids;
    return workload;
}

// Each way of each workload with each thread count, each a process of its own.
int runAll(const std::string &program, const std::vector<Workload> &workloads, bool alike, bool digest)
{
    for (const Workload &workload : workloads) {
        struct stat info;
        if (::stat(workload.path.c_str(), &info) != 0) {
            std::printf("generating %s ...\n", workload.path.c_str());
            std::fflush(stdout);
            generate(workload.path, alike);
            ::stat(workload.path.c_str(), &info);
        }
        if (workload.leaves == 0)
            std::printf("file: %s, %.1f MB; its table holds %lld live rows and had %lld more, deleted\n",
                        workload.path.c_str(), info.st_size / 1e6, countRows(workload.path, "count(*)"),
                        countRows(workload.path, "max(rowid) - count(*)"));
        else
            std::printf("file: %s, %.1f MB; %u leaves that no tree reaches, their rowid ranges %s\n",
                        workload.path.c_str(), info.st_size / 1e6, workload.leaves,
                        leavesOption(workload.rowids).ranges);
        for (const char *way : {"product", "keep"}) {
            if ((way[0] == 'p' ? workload.productTable : workload.keepTable).empty())
                continue;
            for (unsigned threads : THREAD_COUNTS) {
                std::fflush(stdout);
                std::string command = program + " --run " + way + " " + std::to_string(threads)
                    + (digest ? " --digest" : "") + workload.selector;
                if (std::system(command.c_str()) != 0)
                    return 1;
            }
        }
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const unsigned DEFAULT_LEAVES = 4000;
    bool digest = false;
    bool alike = false;
    std::vector<testsupport::LeafRowids> twins; // the databases of leaves asked for
    unsigned leaves = DEFAULT_LEAVES;
    std::vector<std::string> rest;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        const auto leavesAsked = std::find_if(std::begin(LEAVES_OPTIONS), std::end(LEAVES_OPTIONS),
                                              [&arg](const LeavesOption &option) { return arg == option.option; });
        if (arg == "--digest") {
            digest = true;
        } else if (arg == "--alike") {
            alike = true;
        } else if (leavesAsked != std::end(LEAVES_OPTIONS)) {
            twins.push_back(leavesAsked->rowids);
            if (i + 1 < argc && std::atoi(argv[i + 1]) > 0)
                leaves = static_cast<unsigned>(std::atoi(argv[++i]));
        } else {
            rest.push_back(arg);
        }
    }
    const bool oneRun = rest.size() == 3 && rest[0] == "--run";
    // Overlapping or shared leaves are carved beside their disjoint twin.
    if (!oneRun && twins.size() == 1 && twins.front() != testsupport::LeafRowids::Disjoint)
        twins.push_back(testsupport::LeafRowids::Disjoint);
    std::vector<Workload> workloads;
    for (testsupport::LeafRowids rowids : twins)
        workloads.push_back(leavesWorkload(leaves, rowids));
    if (twins.empty())
        workloads.push_back(itemWorkload(alike));
    if (oneRun)
        return run(workloads.front(), rest[1], static_cast<unsigned>(std::atoi(rest[2].c_str())), digest);
    return runAll(argv[0], workloads, alike, digest);
}
