// Every single-bit flip of the structure of a WeChat message database, each
// recovered by sw in this process and judged by the flip oracle: the file of
// ChatTreesAccount's deep layout (512-byte pages, one chat of three levels),
// whose file header page count and freelist fields, b-tree page headers,
// cell pointers, child pointers, divider keys, cell lengths, rowids and
// freelist trunks are flipped bit by bit. Prints, by kind of flip, the flips
// and how many gave a fault of each check, a few faults of each check, and
// the wall time.
//
//   sw_flip_sweep [--threads N] [--every K] [--examples N] [--kind KIND]
//   sw_flip_sweep --flip OFFSET BIT [--keep FILE]
//                                        (one flip, all its faults; --keep
//                                        writes the damaged file to FILE)
//
// --every K runs every K-th flip only; --kind only the flips of one kind
// ("page type", say); --examples N shows up to N faults of each check and
// kind of flip (1 unless told). Scratch files go to $TMPDIR (else
// /tmp); a folder in memory (/dev/shm) makes the sweep faster.
#include "ChatTreesAccount.h"
#include "FlipOracle.h"
#include "FlipSweep.h"
#include "SwInProcess.h"
#include "TempDir.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

namespace {

const size_t DEFAULT_EXAMPLES = 1;

struct Arguments {
    unsigned threads = std::max(1u, std::thread::hardware_concurrency() / 2);
    size_t every = 1;
    size_t examples = DEFAULT_EXAMPLES;
    bool one = false;
    swtest::Flip flip{0, 0, ""};
    std::string keep;
    std::string kind;
};

bool parse(int argc, char **argv, Arguments &arguments)
{
    auto number = [&](int &i) { return ++i < argc ? std::strtoull(argv[i], nullptr, 0) : 0ULL; };
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--threads")
            arguments.threads = static_cast<unsigned>(number(i));
        else if (option == "--every")
            arguments.every = static_cast<size_t>(number(i));
        else if (option == "--examples")
            arguments.examples = static_cast<size_t>(number(i));
        else if (option == "--keep" && i + 1 < argc)
            arguments.keep = argv[++i];
        else if (option == "--kind" && i + 1 < argc)
            arguments.kind = argv[++i];
        else if (option == "--flip") {
            arguments.one = true;
            arguments.flip.offset = static_cast<size_t>(number(i));
            arguments.flip.bit = static_cast<unsigned>(number(i));
        } else
            return false;
    }
    return arguments.threads > 0 && arguments.every > 0 && arguments.flip.bit < 8;
}

int runOne(const swtest::FlipOracle &oracle, swtest::Flip flip, const std::string &keep)
{
    for (const auto &byte : oracle.structuralBytes()) {
        if (byte.offset == flip.offset)
            flip.kind = byte.kind;
    }
    if (flip.offset >= oracle.undamaged().size()) {
        std::fprintf(stderr, "sw_flip_sweep: offset %zu is past the file's %zu bytes\n", flip.offset,
                     oracle.undamaged().size());
        return 2;
    }
    const testsupport::TempDir scratch;
    const std::string damaged = swtest::flipped(oracle.undamaged(), flip);
    if (!keep.empty())
        testsupport::writeFile(keep, damaged);
    const auto faults = oracle.faults(damaged, scratch.path());
    std::printf("offset %zu bit %u (%s): %zu faults\nsw says: %s\n", flip.offset, flip.bit,
                flip.kind.empty() ? "not a structural byte" : flip.kind.c_str(), faults.size(),
                swtest::recoverInProcess(scratch.path(), damaged).said.c_str());
    for (const swtest::Fault &fault : faults)
        std::printf("  %c: %s\n", static_cast<char>(fault.check), fault.description.c_str());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    Arguments arguments;
    if (!parse(argc, argv, arguments)) {
        std::fprintf(stderr, "usage: sw_flip_sweep [--threads N] [--every K] [--examples N] [--kind KIND] | --flip OFFSET BIT [--keep FILE]\n");
        return 2;
    }
    // As sw does: no allocation statistics, whose lock the workers would share.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    const auto start = std::chrono::steady_clock::now();
    const testsupport::TempDir fixture, scratch;
    const swtest::ChatTreesAccount account(fixture.file("MM.sqlite"), swtest::ChatTreesAccount::deep());
    const swtest::FlipOracle oracle(account, scratch.path());
    if (arguments.one)
        return runOne(oracle, arguments.flip, arguments.keep);
    const size_t undamagedFaults = oracle.faults(oracle.undamaged(), scratch.path()).size();
    std::vector<swtest::Flip> flips = swtest::flipsOf(oracle.structuralBytes(), arguments.every);
    if (!arguments.kind.empty())
        flips.erase(std::remove_if(flips.begin(), flips.end(),
                                   [&](const swtest::Flip &flip) { return flip.kind != arguments.kind; }),
                    flips.end());
    std::printf("%zu bytes, %zu structural flips (every %zu), %u threads; the undamaged file: %zu faults\n",
                oracle.undamaged().size(), flips.size(), arguments.every, arguments.threads, undamagedFaults);
    const swtest::SweepTable table = swtest::sweep(oracle, flips, arguments.threads, arguments.examples);
    table.print(std::cout);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("wall time %.1f s\n", seconds);
    return 0;
}
