// libFuzzer target: any one of the structural bytes of a WeChat message database
// of several chats (every chat numbering its messages from 1, one chat of a
// three-level tree on 512-byte pages, a table of another shape, a dropped
// chat on the freelist, an overflow chain) written over with the fuzzer's
// bytes: the file header, page 1, the b-tree page headers and cell
// pointers, the child pointers and divider keys, the cell lengths and
// rowids, the freelist trunks. sw's recovery of it, run in
// process, must pass the flip oracle: no row shown live where it is no live
// row, no live row shown deleted or lost while its cell is whole, the
// deleted rows of the undamaged file recovered, no row in another chat, and
// every departure from SQLite's own read of the damaged file said.
//
// Input: bytes 0-1 choose a structural byte, and byte 2 is written over it.
#include "ChatTreesAccount.h"
#include "FlipOracle.h"
#include "FuzzOracle.h"
#include "FuzzScratch.h"
#include "TempDir.h"

#include <cstdint>
#include <string>

namespace {

// The account, built once, and its oracle.
struct Account {
    testsupport::TempDir folder;
    swtest::ChatTreesAccount account;
    swtest::FlipOracle oracle;

    Account()
        : account(folder.file("MM.sqlite"), swtest::ChatTreesAccount::deep()),
          oracle(account, fuzzsupport::scratch().path())
    {
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const Account fixture;
    static const fuzzsupport::StructureFuzz fuzz(fixture.oracle);
    fuzz.run(data, size);
    return 0;
}
