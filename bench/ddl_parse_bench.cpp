// Times the CREATE TABLE parser on wide statements: 800 and 2,000 columns and
// one just under the parser's 64 KiB cap, each parsed several times.
//
//   ddl_parse_bench [repeats]
#include "schema/Table.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

using quelt::common::Incident;
using quelt::sqlite::schema::Table;

namespace {

const size_t NEAR_CAP = 65400;

std::string columns(size_t count, const char *definition)
{
    std::string text = "CREATE TABLE t (";
    for (size_t i = 0; i < count; ++i)
        text += (i ? ", c" : "c") + std::to_string(i) + " " + definition;
    return text + ")";
}

std::string nearCap()
{
    std::string text = "CREATE TABLE t (c0 INTEGER NOT NULL DEFAULT 0";
    for (size_t i = 1; text.size() < NEAR_CAP; ++i)
        text += ", c" + std::to_string(i) + " INTEGER NOT NULL DEFAULT 0";
    return text + ")";
}

} // namespace

int main(int argc, char **argv)
{
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const struct {
        const char *name;
        std::string text;
    } statements[] = {
        {"800 columns", columns(800, "TEXT")},
        {"2000 columns", columns(2000, "TEXT")},
        {"64 KiB statement", nearCap()},
    };
    for (const auto &statement : statements) {
        auto start = std::chrono::steady_clock::now();
        size_t fields = 0;
        for (int i = 0; i < repeats; ++i) {
            Incident incident;
            std::unique_ptr<Table> table(Table::parse(statement.text, incident));
            if (!table) {
                std::fprintf(stderr, "%s: %s\n", statement.name, incident.getMessage().substr(0, 200).c_str());
                return 1;
            }
            fields = table->getFieldNum();
        }
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%-18s %6zu bytes %5zu columns  %.3f ms per parse\n", statement.name, statement.text.size(), fields,
                    seconds * 1000 / repeats);
    }
    return 0;
}
