#include "FlipSweep.h"

#include "TempDir.h"

#include <atomic>
#include <iomanip>
#include <set>
#include <thread>

namespace swtest {

namespace {

const unsigned BITS = 8;
const char CHECKS[] = {Fault::WRONG_LIVE, Fault::LIVE_AS_DELETED, Fault::LIVE_LOST,
                       Fault::DELETED_LOST, Fault::UNNAMED,   Fault::FAILED};
const int KIND_WIDTH = 28;
const int COUNT_WIDTH = 8;

// What one flip gave: its faults by check, and the first of each.
struct FlipFaults {
    std::map<char, size_t> count;
    std::map<char, std::string> first;
};

void addTo(SweepTable &table, const Flip &flip, const FlipFaults &found, size_t examples,
           std::map<char, std::map<std::string, size_t>> &exampleKinds)
{
    SweepTable::Kind &kind = table.kinds[flip.kind];
    ++kind.flips;
    for (const auto &check : found.count) {
        ++kind.flipsWith[check.first];
        kind.faults[check.first] += check.second;
        // Up to `examples` of each kind of flip that gives the check.
        if (exampleKinds[check.first][flip.kind]++ < examples)
            table.examples[check.first].push_back({flip, found.first.at(check.first)});
    }
}

} // namespace

std::vector<Flip> flipsOf(const std::vector<testsupport::FileStructure::Byte> &bytes, size_t every)
{
    std::vector<Flip> flips;
    size_t n = 0;
    for (const auto &byte : bytes) {
        for (unsigned bit = 0; bit < BITS; ++bit, ++n) {
            if (n % every == 0)
                flips.push_back({byte.offset, bit, byte.kind});
        }
    }
    return flips;
}

std::string flipped(std::string file, const Flip &flip)
{
    file[flip.offset] = static_cast<char>(file[flip.offset] ^ (1u << flip.bit));
    return file;
}

size_t SweepTable::faults() const
{
    size_t total = 0;
    for (const auto &kind : kinds) {
        for (const auto &check : kind.second.faults)
            total += check.second;
    }
    return total;
}

void SweepTable::print(std::ostream &out) const
{
    out << "Flips of each kind, and how many gave a fault of each check (faults in all below):\n"
        << std::left << std::setw(KIND_WIDTH) << "kind" << std::right << std::setw(COUNT_WIDTH) << "flips";
    for (char check : CHECKS)
        out << std::setw(COUNT_WIDTH) << (check == Fault::FAILED ? std::string("failed") : std::string(1, check));
    out << "\n";
    Kind all;
    for (const auto &kind : kinds) {
        out << std::left << std::setw(KIND_WIDTH) << kind.first << std::right << std::setw(COUNT_WIDTH) << kind.second.flips;
        all.flips += kind.second.flips;
        for (char check : CHECKS) {
            const auto with = kind.second.flipsWith.find(check);
            out << std::setw(COUNT_WIDTH) << (with == kind.second.flipsWith.end() ? 0 : with->second);
            if (with != kind.second.flipsWith.end()) {
                all.flipsWith[check] += with->second;
                all.faults[check] += kind.second.faults.at(check);
            }
        }
        out << "\n";
    }
    for (const auto *line : {&all.flipsWith, &all.faults}) {
        out << std::left << std::setw(KIND_WIDTH) << (line == &all.flipsWith ? "all" : "faults in all") << std::right
            << std::setw(COUNT_WIDTH) << (line == &all.flipsWith ? std::to_string(all.flips) : "");
        for (char check : CHECKS)
            out << std::setw(COUNT_WIDTH) << (line->count(check) ? line->at(check) : 0);
        out << "\n";
    }
    for (const auto &check : examples) {
        out << "Check " << (check.first == Fault::FAILED ? std::string("failed") : std::string(1, check.first)) << ":\n";
        for (const Example &example : check.second)
            out << "  offset " << example.flip.offset << " bit " << example.flip.bit << " (" << example.flip.kind
                << "): " << example.description << "\n";
    }
}

SweepTable sweep(const FlipOracle &oracle, const std::vector<Flip> &flips, unsigned threads, size_t examples)
{
    std::vector<FlipFaults> found(flips.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        const testsupport::TempDir scratch;
        for (size_t i = next++; i < flips.size(); i = next++) {
            for (const Fault &fault : oracle.faults(flipped(oracle.undamaged(), flips[i]), scratch.path())) {
                if (found[i].count[fault.check]++ == 0)
                    found[i].first[fault.check] = fault.description;
            }
        }
    };
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < std::max(threads, 1u); ++t)
        workers.emplace_back(work);
    for (std::thread &worker : workers)
        worker.join();
    SweepTable table;
    std::map<char, std::map<std::string, size_t>> exampleKinds;
    for (size_t i = 0; i < flips.size(); ++i)
        addTo(table, flips[i], found[i], examples, exampleKinds);
    return table;
}

} // namespace swtest
