// Every single-bit flip of the structure of a WeChat message database, each
// recovered by sw in this process and judged by the flip oracle: the file of
// ChatTreesAccount's deep layout (512-byte pages, one chat of three levels),
// whose file header, b-tree page headers, cell pointers, child pointers,
// divider keys, cell lengths, rowids, freelist trunks and every byte of the
// schema's pages are flipped bit by bit. Prints, by kind of flip, the flips
// and how many gave a fault of each check, a few faults of each check, and
// the wall time. With --log, the bytes flipped are those of the write-ahead
// log beside the account's logged file of the wide layout (4096-byte pages,
// its last three commits in the log: a chat's table dropped, messages
// deleted and added), its header and each frame's header, the file whole;
// each damaged pair is judged against SQLite's read of it.
//
//   sw_flip_sweep [--log] [--threads N] [--every K [--phase R]] [--examples N] [--kind KIND] [--table NAME[,NAME...]]
//                 [--values]
//   sw_flip_sweep [--log] --flip OFFSET BIT | --write OFFSET VALUE [--keep FILE]
//                                        (one flip, all its faults; --keep
//                                        writes the damaged file to FILE)
//
// --every K runs every K-th flip only (from the R-th on with --phase R);
// --kind only the flips of one kind
// ("page type", say); --table only those of the b-trees named (of tables or indexes);
// --values writes each byte over with every value it does not hold (as the
// fuzz targets write one) instead of flipping its bits;
// --examples N shows up to N faults of each check and
// kind of flip (1 unless told). Scratch files go to $TMPDIR (else
// /tmp); a folder in memory (/dev/shm) makes the sweep faster.
#include "ChatTreesAccount.h"
#include "FlipOracle.h"
#include "FlipSweep.h"
#include "LogFlipOracle.h"
#include "SwContract.h"
#include "TempDir.h"
#include "WalFixture.h"

int main(int argc, char **argv)
{
    testsupport::SweepArguments arguments;
    if (!arguments.parse(argc, argv, {},
                         "sw_flip_sweep [--log] [--threads N] [--every K [--phase R]] [--examples N] [--kind KIND] "
                         "[--table NAME[,NAME...]] [--values] | --flip OFFSET BIT | --write OFFSET VALUE [--keep FILE]"))
        return 2;
    const testsupport::TempDir fixture, scratch;
    if (arguments.log) {
        const swtest::ChatTreesAccount account(fixture.path(), swtest::ChatTreesAccount::wide(),
                                               testsupport::LogShape::CHANGES_IN_LOG);
        const testsupport::LogFlipOracle oracle(swtest::swLogReader(account), account.logged(), swcontract::MESSAGE_DB);
        return testsupport::runSweep(oracle, arguments);
    }
    const swtest::ChatTreesAccount account(fixture.file("MM.sqlite"), swtest::ChatTreesAccount::deep());
    const swtest::FlipOracle oracle(account, scratch.path());
    return testsupport::runSweep(oracle, arguments);
}
