#include "SwInProcess.h"

#include "SwContract.h"
#include "SwOptions.h"
#include "WeChatRecovery.h"

#include <cstdio>

namespace swtest {

SwOutcome recoverInProcess(const std::string &folder, const std::string &messageDb)
{
    sw::SwOptions options;
    options.threads = 1;
    options.inputDir = folder;
    options.outputDir = folder;
    options.name = swcontract::TARGET_NAME;
    const std::string input = options.inputPath(swcontract::MESSAGE_DB);
    FILE *out = std::fopen(input.c_str(), "wb");
    const bool written = out && std::fwrite(messageDb.data(), 1, messageDb.size(), out) == messageDb.size();
    if (!out || std::fclose(out) != 0 || !written)
        return {"", "cannot write " + input};
    sw::WeChatRecovery recovery(options);
    if (recovery.run() != sw::WeChatRecovery::Outcome::DONE)
        return {"", recovery.failure()};
    return {options.resultPath(), recovery.warning()};
}

} // namespace swtest
