// sw: restores the live and deleted messages of one WeChat account from
// copies of its databases into a result database.
//
//   sw -t threads -d input-folder -o output-folder -f name
//
// reads MM.sqlite (and WCDB_Contact.sqlite and fts_message.db when present)
// from the input folder, keeps its progress in percent in <name>.pg and
// writes <name>.db into the output folder. A failure exits with a code of
// its own and one line on the error output.
#include "SwContract.h"
#include "SwOptions.h"
#include "WeChatRecovery.h"

#include <sqlite3.h>

#include <csignal>
#include <iostream>

using swcontract::EXIT_DONE;
using swcontract::EXIT_INPUT_UNREADABLE;
using swcontract::EXIT_NOT_WRITTEN;
using swcontract::EXIT_USAGE;

int main(int argc, char *argv[])
{
    // Under a file-size limit a write that passes it fails, and the run ends
    // as one that cannot write its result, instead of being killed midway.
    std::signal(SIGXFSZ, SIG_IGN);
    // No allocation statistics: they put a process-wide lock around every
    // allocation SQLite makes, and the writer thread makes one per value.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    sw::SwOptions options;
    std::string error;
    if (!sw::parseOptions(argc, argv, options, error)) {
        std::cerr << "sw: " << error << "\nusage: sw -t threads -d input-folder -o output-folder -f name\n";
        return EXIT_USAGE;
    }
    sw::WeChatRecovery recovery(options);
    const sw::WeChatRecovery::Outcome outcome = recovery.run();
    if (outcome == sw::WeChatRecovery::Outcome::DONE) {
        if (!recovery.warning().empty())
            std::cerr << "sw: " << recovery.warning() << "\n";
        return EXIT_DONE;
    }
    std::cerr << "sw: " << recovery.failure() << "\n";
    return outcome == sw::WeChatRecovery::Outcome::INPUT_UNREADABLE ? EXIT_INPUT_UNREADABLE : EXIT_NOT_WRITTEN;
}
