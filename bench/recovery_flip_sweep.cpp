// Every single-bit flip of the structure of an sms.db or of an address
// book, each recovered by its seeker in this process and judged by its flip
// oracle: the file header, the b-tree page headers, cell pointers, child
// pointers, divider keys, cell lengths, rowids and freelist trunks of every
// table and every byte of the schema's pages are flipped bit by bit. The
// sms.db (512-byte pages) holds handles, chats with group chats, both join
// tables, messages some without text, deleted ones, a dropped table's rows
// on the freelist and the phone's triggers; the address book (1024-byte
// pages, iOS 15's 25 content columns) live and deleted contacts beside a
// dropped older index. --db sample sweeps the sample backup's sms.db as a
// phone grows it (4096-byte pages, the sample's schema with its indexes:
// grownSampleSmsContent), the b-trees of the handle and chat tables and of
// their indexes unless --table names others. Prints, by kind of flip, the
// flips and how many gave a fault of each check, a few faults of each
// check, and the wall time. With --log, the bytes flipped are those of the
// write-ahead log beside a logged database instead (its header and each
// frame's header), the file whole: the sms.db whose log drops a table,
// deletes, edits and adds messages, or the iOS 16 address book whose log
// deletes, edits and adds contacts (4096-byte pages each); each damaged
// pair is judged against SQLite's read of it.
//
//   recovery_flip_sweep --db sms|sample|contacts [--log] [--threads N] [--every K [--phase R]] [--examples N]
//                       [--kind KIND] [--table NAME[,NAME...]] [--values]
//   recovery_flip_sweep --db sms|sample|contacts [--log] --flip OFFSET BIT | --write OFFSET VALUE [--keep FILE]
//                                        (one flip, all its faults; --keep
//                                        writes the damaged file to FILE)
//
// --every K runs every K-th flip only (from the R-th on with --phase R:
// the SMS seeks run one at a time in a process, so programs of K phases
// sweep it in parallel); --kind only the flips of one kind
// ("page type", say); --table only those of the b-trees named (of tables or
// indexes); --values writes each byte over with every value it does not
// hold (as the fuzz targets write one) instead of flipping its bits;
// --examples N shows up to N faults of each check and
// kind of flip (1 unless told). Scratch files go to $TMPDIR (else /tmp); a
// folder in memory (/dev/shm) makes the sweep faster.
#include "ContactsFixtures.h"
#include "ContactsFlipOracle.h"
#include "FlipSweep.h"
#include "LogFlipOracle.h"
#include "SmsFlipOracle.h"
#include "SqliteFixture.h"
#include "TempDir.h"
#include "WalFixture.h"

#include <cstdio>
#include <memory>

namespace {

// The oracle of the logged database's log.
std::unique_ptr<testsupport::DamageOracle> logOracle(const std::string &database, const std::string &folder)
{
    if (database == "sms") {
        const testsupport::LoggedSmsDb history = testsupport::loggedSmsHistory();
        return std::make_unique<testsupport::LogFlipOracle>(
            testsupport::smsLogReader(history),
            testsupport::writeLogged(folder, "sms.db", testsupport::loggedSmsContent(history)), "sms.db");
    }
    const char *const BOOK = "AddressBook.sqlitedb";
    return std::make_unique<testsupport::LogFlipOracle>(
        testsupport::contactsLogReader(),
        testsupport::writeLogged(folder, BOOK, testsupport::loggedBookContent(testsupport::loggedAddressBook())), BOOK);
}

} // namespace

int main(int argc, char **argv)
{
    testsupport::SweepArguments arguments;
    if (!arguments.parse(argc, argv, {"sms", "sample", "contacts"},
                         "recovery_flip_sweep --db sms|sample|contacts [--log] [--threads N] [--every K [--phase R]] "
                         "[--examples N] [--kind KIND] [--table NAME[,NAME...]] [--values] | --flip OFFSET BIT | "
                         "--write OFFSET VALUE [--keep FILE]"))
        return 2;
    if (arguments.log && arguments.database == "sample") {
        std::fprintf(stderr, "recovery_flip_sweep: the sample base has no log\n");
        return 2;
    }
    const testsupport::TempDir fixture, scratch;
    std::unique_ptr<testsupport::DamageOracle> oracle;
    if (arguments.log) {
        oracle = logOracle(arguments.database, fixture.path());
    } else if (arguments.database == "sms" || arguments.database == "sample") {
        const bool sample = arguments.database == "sample";
        const std::string path = fixture.file("sms.db");
        const testsupport::SmsDbContent content =
            sample ? testsupport::grownSampleSmsContent() : testsupport::flipSweepSmsContent();
        // The sample keeps its sms.db in WAL mode, as phones do.
        if (sample)
            testsupport::writeFile(path, testsupport::smsDbBytes(content));
        else
            testsupport::writeSmsDb(path, content);
        oracle = std::make_unique<testsupport::SmsFlipOracle>(content, path, scratch.path());
        if (sample && arguments.trees.empty())
            arguments.trees = oracle->withIndexes(testsupport::SmsFlipOracle::peopleAndChatTables());
    } else {
        const std::string path = fixture.file("AddressBook.sqlitedb");
        testsupport::writeFlipSweepBook(path);
        oracle = std::make_unique<testsupport::ContactsFlipOracle>(path, scratch.path());
    }
    return testsupport::runSweep(*oracle, arguments);
}
