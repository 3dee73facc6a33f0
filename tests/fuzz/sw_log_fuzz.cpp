// libFuzzer target: any one of the structural bytes of the write-ahead log
// beside a WeChat message database (the header's magic, format version, page
// size, checkpoint sequence, salts and checksums; each frame header's page
// number, commit size, salts and checksums; and the structure of each
// frame's page: its header, cell pointers, child pointers, divider keys,
// cell lengths, rowids, record headers and freeblock headers) written over
// with the fuzzer's byte. The database is ChatTreesAccount's of 512-byte
// pages, logged: its last three commits in the log drop a chat's table,
// delete messages and add others. sw's recovery of it with the damaged log,
// run in process, must pass the judge of a read with a log: the rows shown
// live are SQLite's read of the damaged pair, in their chats; every row the
// checkpointed twin shows, that was live before the log's changes or in a
// state of its history, that SQLite's read does not give and whose record
// lies whole in the file or a whole frame, is shown deleted once, in its chat
// or among the lost messages; the log is named where SQLite leaves bytes of
// it unapplied.
//
// Input: bytes 0-1 choose a byte of the log's structure, and byte 2 is
// written over it.
#include "ChatTreesAccount.h"
#include "FlipOracle.h"
#include "FuzzOracle.h"
#include "FuzzScratch.h"
#include "LogFlipOracle.h"
#include "SwContract.h"
#include "TempDir.h"
#include "WalFixture.h"

#include <cstdint>
#include <memory>
#include <string>

namespace {

// The account, built once, and its oracle.
struct LoggedAccount {
    testsupport::TempDir folder;
    swtest::ChatTreesAccount account;
    testsupport::LogFlipOracle oracle;

    LoggedAccount()
        : account(folder.path(), swtest::ChatTreesAccount::deep(), testsupport::LogShape::CHANGES_IN_LOG),
          oracle(swtest::swLogReader(account), account.logged(), swcontract::MESSAGE_DB)
    {
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const LoggedAccount fixture;
    static const fuzzsupport::StructureFuzz fuzz(fixture.oracle);
    fuzz.run(data, size);
    return 0;
}
