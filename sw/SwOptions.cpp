#include "SwOptions.h"

#include <algorithm>
#include <filesystem>
#include <map>

namespace sw {

namespace {

using swcontract::OPTION_INPUT;
using swcontract::OPTION_NAME;
using swcontract::OPTION_OUTPUT;
using swcontract::OPTION_THREADS;

const unsigned MAX_THREADS = 256;
const size_t MAX_THREAD_DIGITS = 9;

// A positive decimal count; more threads than MAX_THREADS run as many.
bool parseThreads(const std::string &text, unsigned &threads)
{
    if (text.empty() || text.size() > MAX_THREAD_DIGITS || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    threads = static_cast<unsigned>(std::min<unsigned long>(std::stoul(text), MAX_THREADS));
    return threads >= 1;
}

bool existingFolder(const std::string &text, std::string &absolute)
{
    std::error_code error;
    if (text.empty() || !std::filesystem::is_directory(text, error))
        return false;
    absolute = std::filesystem::absolute(text, error).lexically_normal().string();
    while (absolute.size() > 1 && absolute.back() == '/')
        absolute.pop_back();
    return !error;
}

bool plainFileName(const std::string &text)
{
    return !text.empty() && text != "." && text != ".." && text.find('/') == std::string::npos
        && text.find('\0') == std::string::npos;
}

} // namespace

bool parseOptions(int argc, const char *const argv[], SwOptions &options, std::string &error)
{
    std::map<std::string, std::string> values;
    for (int i = 1; i < argc; i += 2) {
        const std::string option = argv[i];
        if (option != OPTION_THREADS && option != OPTION_INPUT && option != OPTION_OUTPUT && option != OPTION_NAME) {
            error = "unknown option " + option;
            return false;
        }
        if (i + 1 >= argc) {
            error = "option " + option + " needs a value";
            return false;
        }
        if (!values.emplace(option, argv[i + 1]).second) {
            error = "option " + option + " given twice";
            return false;
        }
    }
    for (const char *option : {OPTION_THREADS, OPTION_INPUT, OPTION_OUTPUT, OPTION_NAME}) {
        if (!values.count(option)) {
            error = std::string("option ") + option + " missing";
            return false;
        }
    }
    if (!parseThreads(values[OPTION_THREADS], options.threads))
        error = "-t must be a positive thread count";
    else if (!existingFolder(values[OPTION_INPUT], options.inputDir))
        error = "-d must name an existing folder";
    else if (!existingFolder(values[OPTION_OUTPUT], options.outputDir))
        error = "-o must name an existing folder";
    else if (!plainFileName(values[OPTION_NAME]))
        error = "-f must be a file name without folders";
    else
        options.name = values[OPTION_NAME];
    return error.empty();
}

} // namespace sw
