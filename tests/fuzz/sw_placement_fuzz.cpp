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

const size_t CHOICE_BYTES = 3;
const size_t POINTER_BYTES = 4;

bool isBtreeFlag(unsigned char flag)
{
    return flag == 0x02 || flag == 0x05 || flag == 0x0A || flag == 0x0D;
}

// The account, built once, where it is damaged, and the recovery it gives.
struct Account {
    testsupport::TempDir folder;
    std::unique_ptr<swtest::ChatTreesAccount> account;
    std::string undamaged;
    std::vector<size_t> pointers;
    std::vector<size_t> typeBytes; // of every b-tree page but the first, the schema's

    Account()
    {
        account = std::make_unique<swtest::ChatTreesAccount>(folder.file("MM.sqlite"));
        undamaged = testsupport::readFile(account->path());
        pointers = account->childPointers();
        const size_t pageSize = account->pageSize();
        for (size_t at = pageSize; at < undamaged.size(); at += pageSize) {
            if (isBtreeFlag(static_cast<unsigned char>(undamaged[at])))
                typeBytes.push_back(at);
        }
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
    if (size < CHOICE_BYTES)
        return 0;
    const bool pointer = data[0] % 2 == 0;
    const std::vector<size_t> &places = pointer ? fixture.pointers : fixture.typeBytes;
    const size_t at = places[((size_t(data[1]) << 8) | data[2]) % places.size()];
    std::string bytes = fixture.undamaged;
    const size_t written = pointer ? POINTER_BYTES : 1;
    for (size_t i = 0; i < written; ++i)
        bytes[at + i] = static_cast<char>(CHOICE_BYTES + i < size ? data[CHOICE_BYTES + i] : 0);
    const std::string result = recover(bytes);
    failOn(result.empty() ? std::vector<std::string>{"no result"} : fixture.account->misplaced(result),
           pointer ? "a child pointer" : "a type byte");
    return 0;
}
