// libFuzzer target: one child pointer of a chat's root, or one b-tree page's
// type byte, of a WeChat message database of several chats (every chat
// numbering its messages from 1, a table of another shape, a dropped chat
// on the freelist, an overflow chain) written over with the fuzzer's bytes;
// sw's recovery of it must place every row where it lives: no row in
// another chat, no row of another table or of a free page in a chat, no row
// twice, each live row live and each deleted one deleted, and every row
// that the undamaged file gives shown in its chat or among the lost
// messages.
//
// Input: byte 0 chooses a child pointer (even) or a type byte (odd), bytes
// 1-2 which one, and the bytes from 3 on (zeros where missing) are written
// over it.
#include "ChatTreesAccount.h"
#include "FuzzDamage.h"
#include "FuzzScratch.h"
#include "SwContract.h"
#include "SwOptions.h"
#include "TempDir.h"
#include "WeChatRecovery.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// The account, built once, where it is damaged, and the recovery it gives.
struct Account {
    testsupport::TempDir folder;
    std::unique_ptr<swtest::ChatTreesAccount> account;
    std::string undamaged;
    fuzzsupport::DamagePlaces places;

    Account()
    {
        account = std::make_unique<swtest::ChatTreesAccount>(folder.file("MM.sqlite"));
        undamaged = testsupport::readFile(account->path());
        places.pointers = account->childPointers();
        places.findTypeBytes(undamaged, account->pageSize());
    }
};

// sw on the file's bytes in the scratch folder; the result's path, or "" when it fails.
std::string recover(const std::string &bytes)
{
    const std::string folder = fuzzsupport::scratch().path();
    if (fuzzsupport::scratch().write(swcontract::MESSAGE_DB, reinterpret_cast<const uint8_t *>(bytes.data()),
                                     bytes.size())
            .empty())
        return "";
    sw::SwOptions options;
    options.threads = 1;
    options.inputDir = folder;
    options.outputDir = folder;
    options.name = swcontract::TARGET_NAME;
    sw::WeChatRecovery recovery(options);
    return recovery.run() == sw::WeChatRecovery::Outcome::DONE ? options.resultPath() : "";
}

void failOn(const std::vector<std::string> &faults, const char *what)
{
    if (faults.empty())
        return;
    std::fprintf(stderr, "%s: %zu faults, the first: %s\n", what, faults.size(), faults.front().c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const Account fixture;
    static const bool sound = [] {
        const std::string result = recover(fixture.undamaged);
        failOn(result.empty() ? std::vector<std::string>{"no result"} : fixture.account->misplaced(result),
               "the undamaged account");
        return true;
    }();
    (void)sound;
    std::string bytes = fixture.undamaged;
    bool pointer = false;
    if (!fixture.places.damage(data, size, bytes, pointer))
        return 0;
    const std::string result = recover(bytes);
    failOn(result.empty() ? std::vector<std::string>{"no result"} : fixture.account->misplaced(result),
           pointer ? "a child pointer" : "a type byte");
    return 0;
}
