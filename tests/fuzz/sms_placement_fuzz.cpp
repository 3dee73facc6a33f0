// libFuzzer target: any one of the structural bytes of an sms.db of handles,
// chats with group chats, both join tables and messages (some without text,
// some deleted) over several leaves each on 512-byte pages, the message
// table's tree of three levels, a dropped table's rows on the freelist,
// written over with the fuzzer's byte: the file header, page 1, the b-tree
// page headers and cell pointers, the child pointers and divider keys, the
// cell lengths and rowids, the freelist trunks. The SMS seeker's recovery of it must pass the SMS flip oracle: no
// message shown live where it is no live message, no live message shown
// deleted, or lost, or out of its conversation or away from its person
// while its cells are whole, the deleted messages of the undamaged file
// recovered where they were, and every departure from SQLite's own read of
// the damaged file said, naming the table.
//
// Input: bytes 0-1 choose a structural byte, and byte 2 is written over it.
#include "FuzzOracle.h"
#include "FuzzScratch.h"
#include "SmsFlipOracle.h"
#include "TempDir.h"

#include <cstdint>
#include <memory>
#include <string>

namespace {

// The sms.db, built once, and its oracle.
struct SmsFile {
    testsupport::TempDir folder;
    std::unique_ptr<testsupport::SmsFlipOracle> oracle;

    SmsFile()
    {
        const std::string path = folder.file("sms.db");
        const testsupport::SmsDbContent content = testsupport::flipSweepSmsContent();
        testsupport::writeSmsDb(path, content);
        oracle = std::make_unique<testsupport::SmsFlipOracle>(content, path, fuzzsupport::scratch().path());
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const SmsFile fixture;
    static const fuzzsupport::StructureFuzz fuzz(*fixture.oracle);
    fuzz.run(data, size);
    return 0;
}
