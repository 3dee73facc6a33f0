// Carving a database whose pages are all zeros after the schema: generates
// once a 256 MiB file (cached in the build folder) of a table with nullable
// columns, then times reading the file and carving it with 6 threads.
#include "carve/Database.h"
#include "carve/SeekEventHandler.h"
#include "carve/SqliteDatabaseSeeker.h"
#include "schema/Table.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

using quelt::common::Incident;
using namespace quelt::sqlite;

namespace {

const char *const CREATE_TABLE =
    "CREATE TABLE content (docid INTEGER PRIMARY KEY, c0 TEXT, c1 TEXT, c2 TEXT, c3 INTEGER, c4 TEXT, c5 BLOB)";
const unsigned PAGE_SIZE = 4096;
const unsigned long long FILE_BYTES = 256ULL * 1024 * 1024;
const unsigned THREADS = 6;

bool generate(const std::string &path)
{
    std::remove(path.c_str());
    sqlite3 *db = nullptr;
    bool made = sqlite3_open(path.c_str(), &db) == SQLITE_OK
        && sqlite3_exec(db, "PRAGMA page_size=4096", nullptr, nullptr, nullptr) == SQLITE_OK
        && sqlite3_exec(db, CREATE_TABLE, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    if (!made)
        return false;
    // Grow the file with zero pages and make the header count them.
    unsigned pages = static_cast<unsigned>(FILE_BYTES / PAGE_SIZE);
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(FILE_BYTES - 1));
    file.put('\0');
    const unsigned char count[4] = {static_cast<unsigned char>(pages >> 24), static_cast<unsigned char>(pages >> 16),
                                    static_cast<unsigned char>(pages >> 8), static_cast<unsigned char>(pages)};
    file.seekp(28);
    file.write(reinterpret_cast<const char *>(count), 4);
    return static_cast<bool>(file);
}

class CountingHandler : public SeekEventHandler {
public:
    void seekingPage(unsigned) override {}
    void seekedPage(unsigned) override {}
    unsigned seekedRecord(std::shared_ptr<Record> &) override { return 1; }
};

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main()
{
    std::string path = std::string(LOOMFIX_BENCH_CACHE) + "/zero_page_bench.db";
    struct stat info;
    if ((::stat(path.c_str(), &info) != 0 || static_cast<unsigned long long>(info.st_size) != FILE_BYTES)
        && !generate(path)) {
        std::fprintf(stderr, "cannot generate %s\n", path.c_str());
        return 1;
    }
    Incident incident;
    std::unique_ptr<schema::Table> table(schema::Table::parse(CREATE_TABLE, incident));

    auto start = std::chrono::steady_clock::now();
    Database reading;
    reading.open(path, incident);
    bool read = incident.succeeded() && reading.getData(incident) != nullptr;
    double readSeconds = secondsSince(start);

    start = std::chrono::steady_clock::now();
    Database database;
    database.open(path, incident);
    SqliteDatabaseSeeker seeker(database, *table, nullptr, false);
    std::vector<CountingHandler> handlers(THREADS);
    std::vector<SeekEventHandler *> pointers;
    for (CountingHandler &handler : handlers)
        pointers.push_back(&handler);
    unsigned records = seeker.seek(THREADS, nullptr, pointers.data(), incident);
    double carveSeconds = secondsSince(start);
    if (!read || !incident.succeeded()) {
        std::fprintf(stderr, "%s\n", incident.getMessage().c_str());
        return 1;
    }
    std::printf("256 MiB of zero pages: reading the file %.2f s; carving it with %u threads (reading included) "
                "%.2f s; records %u\n",
                readSeconds, THREADS, carveSeconds, records);
    return 0;
}
