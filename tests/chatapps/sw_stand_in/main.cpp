// Test stand-in for the WeChat recovery program. It records each call in the
// control folder named by LOOMFIX_FAKE_SW_DIR and acts as that folder tells
// it: the mode of call n is the text of "mode<n>" (else of "mode", else "ok"),
// and the result database it leaves is a copy of "result<n>.db" (of
// "result0.db" when there is none).
//
// Modes: ok (progress 0, 37.5, 100 and the result), crash, exit3 (the result
// and exit code 3), unreadable (a line on the error output and exit code 3),
// nodb (progress 100, no result), stall (stops at 37.5 with the result),
// garbage (unreadable progress, then the result), empty (an empty progress
// file, then the result). Each call also lists the files of its input folder
// in "inputs-<folder name>.txt", one name a line in name order.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>

#include "SwContract.h"

namespace fs = std::filesystem;

namespace {

// Long enough for the reader to see each value under a loaded machine.
const std::chrono::milliseconds HOLD(400);

std::string readText(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaced whole, so a reader never sees half a number.
void writeProgress(const fs::path &folder, const std::string &text)
{
    const std::string progress = std::string(swcontract::TARGET_NAME) + swcontract::PROGRESS_SUFFIX;
    const fs::path part = folder / (progress + ".part");
    std::ofstream(part, std::ios::binary | std::ios::trunc) << text;
    fs::rename(part, folder / progress);
    std::this_thread::sleep_for(HOLD);
}

void writeResult(const fs::path &control, int call, const fs::path &folder)
{
    fs::path result = control / ("result" + std::to_string(call) + ".db");
    if (!fs::exists(result))
        result = control / "result0.db";
    fs::copy_file(result, folder / (std::string(swcontract::TARGET_NAME) + swcontract::RESULT_SUFFIX),
                  fs::copy_options::overwrite_existing);
}

} // namespace

int main(int argc, char **argv)
{
    const char *controlText = std::getenv("LOOMFIX_FAKE_SW_DIR");
    if (!controlText)
        return 2;
    const fs::path control(controlText);
    const std::string log = readText(control / "calls.txt");
    const int call = static_cast<int>(std::count(log.begin(), log.end(), '\n'));
    {
        std::ofstream calls(control / "calls.txt", std::ios::app);
        calls << fs::current_path().string();
        for (int i = 1; i < argc; ++i)
            calls << '\t' << argv[i];
        calls << '\n';
    }
    fs::path output;
    fs::path input;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == swcontract::OPTION_OUTPUT)
            output = argv[i + 1];
        if (std::string(argv[i]) == swcontract::OPTION_INPUT)
            input = argv[i + 1];
    }
    std::set<std::string> inputs;
    for (const auto &entry : fs::directory_iterator(input))
        inputs.insert(entry.path().filename().string());
    {
        std::ofstream listing(control / ("inputs-" + input.filename().string() + ".txt"));
        for (const std::string &name : inputs)
            listing << name << '\n';
    }

    std::string mode = readText(control / ("mode" + std::to_string(call)));
    if (mode.empty())
        mode = readText(control / "mode");
    if (mode.empty())
        mode = "ok";

    if (mode == "crash")
        std::abort();
    if (mode == "unreadable") {
        std::fputs("sw: warming up\nsw: cannot read MM.sqlite: file is not a database\n", stderr);
        return swcontract::EXIT_INPUT_UNREADABLE;
    }
    if (mode == "garbage" || mode == "empty") {
        writeProgress(output, mode == "garbage" ? "abc" : "");
        writeResult(control, call, output);
        return 0;
    }
    writeProgress(output, "0");
    writeProgress(output, "37.5");
    if (mode == "stall") {
        writeResult(control, call, output);
        return 0;
    }
    if (mode != "nodb")
        writeResult(control, call, output);
    writeProgress(output, "100");
    return mode == "exit3" ? 3 : 0;
}
