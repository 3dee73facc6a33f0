// libFuzzer target: any of the structural bytes of a WeChat message database
// of several chats (every chat numbering its messages from 1, one chat of a
// three-level tree on 512-byte pages, a table of another shape, a dropped
// chat on the freelist, an overflow chain) written over with the fuzzer's
// bytes: the file header's page count and freelist fields, the b-tree page
// headers and cell pointers, the child pointers and divider keys, the cell
// lengths and rowids, the freelist trunks. sw's recovery of it, run in
// process, must pass the flip oracle: no row shown live where it is no live
// row, no live row shown deleted or lost while its cell is whole, the
// deleted rows of the undamaged file recovered, no row in another chat, and
// every departure from SQLite's own read of the damaged file said.
//
// Input: bytes 0-1 choose a structural byte, and the bytes from 2 on are
// written over it and the structural bytes after it.
#include "ChatTreesAccount.h"
#include "FlipOracle.h"
#include "FuzzDamage.h"
#include "FuzzScratch.h"
#include "TempDir.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// The account, built once, its oracle and its structural bytes.
struct Account {
    testsupport::TempDir folder;
    swtest::ChatTreesAccount account;
    swtest::FlipOracle oracle;
    fuzzsupport::StructureDamage places;

    Account()
        : account(folder.file("MM.sqlite"), swtest::ChatTreesAccount::deep()),
          oracle(account, fuzzsupport::scratch().path())
    {
        for (const auto &byte : oracle.structuralBytes())
            places.bytes.push_back(byte.offset);
    }
};

void failOn(const std::vector<swtest::Fault> &faults, const std::string &what)
{
    if (faults.empty())
        return;
    const swtest::Fault &first = faults.front();
    std::fprintf(stderr, "%s: %zu faults, the first (%c, %s): %s\n", what.c_str(), faults.size(),
                 static_cast<char>(first.check), first.kind.c_str(), first.description.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const Account fixture;
    static const bool sound = [] {
        failOn(fixture.oracle.faults(fixture.oracle.undamaged(), fuzzsupport::scratch().path()), "the undamaged account");
        return true;
    }();
    (void)sound;
    std::string bytes = fixture.oracle.undamaged();
    size_t first = 0;
    if (!fixture.places.damage(data, size, bytes, first))
        return 0;
    failOn(fixture.oracle.faults(bytes, fuzzsupport::scratch().path()),
           "written from offset " + std::to_string(fixture.places.bytes[first]));
    return 0;
}
