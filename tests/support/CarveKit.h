#ifndef LOOMFIX_TESTS_CARVEKIT_H
#define LOOMFIX_TESTS_CARVEKIT_H

#include "Record.h"
#include "SeekEventHandler.h"
#include "SqliteFixture.h"

#include <string>
#include <vector>

namespace testsupport {

// A handler that keeps a copy of every record and the order of events.
class CollectingHandler : public quelt::sqlite::SeekEventHandler {
public:
    void seekingPage(unsigned pageNumber) override;
    void seekedPage(unsigned pageNumber) override;
    unsigned seekedRecord(std::shared_ptr<quelt::sqlite::Record> &record) override;

    std::vector<quelt::sqlite::Record> records;
    // "+n" before page n, "-n" after it, "r" for each record.
    std::vector<std::string> events;
};

struct CarveResult {
    unsigned count = 0;
    std::vector<quelt::sqlite::Record> records;
    std::string failure; // the Incident message when the seek failed
};

// Carves the table of the CREATE TABLE text from a database file with the
// given number of threads (one handler each) and no filter.
CarveResult carve(const std::string &path, const std::string &createTable, bool seekOverflow,
                  unsigned threads);

// One line per record: page, head offsets and every value, for comparing
// record sets.
std::string describe(const quelt::sqlite::Record &record);

// Whether the record holds the row's values in columns 2 to N.
bool holdsRow(const quelt::sqlite::Record &record, const SqlRow &row);

} // namespace testsupport

#endif
