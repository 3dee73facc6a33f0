/*
 * Damages a file one bit or one byte at a time, has an oracle judge each damaged copy and sums up
 * the faults by kind of byte and by check. Structural bytes become a list of flips, which sweep
 * shares out among threads; the results are put into one table after all threads have ended. Tests
 * take a sample through faultsOfSample and get a text that is empty when all is well, while
 * programs parse their arguments and call runSweep, which prints the table or tries a single
 * change.
 */
#include "FlipSweep.h"

#include "TempDir.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <set>
#include <sstream>
#include <thread>

namespace testsupport {

namespace {

const unsigned BITS = 8;
// The columns of the printed table, in this order. A check left out here would still count in
// SweepTable::faults but have no column.
const char CHECKS[] = {Fault::WRONG_LIVE, Fault::LIVE_AS_DELETED, Fault::LIVE_LOST, Fault::DELETED_LOST,
                       Fault::DELETED_TWICE, Fault::UNNAMED, Fault::FAILED};
const int KIND_WIDTH = 28;
const char NAME_SEPARATOR = ',';

// The names of a list written NAME[,NAME...].
std::vector<std::string> namesIn(const std::string &list)
{
    // "a,b" gives "a" from 0 and then "b" from 2, where substr stops at the end of the text. An
    // empty list gives one empty name, as does the part after a last comma.
    std::vector<std::string> names;
    size_t from = 0;
    for (size_t comma = list.find(NAME_SEPARATOR); ; comma = list.find(NAME_SEPARATOR, from)) {
        names.push_back(list.substr(from, comma - from));
        if (comma == std::string::npos)
            return names;
        from = comma + 1;
    }
}
const int COUNT_WIDTH = 8;

// A sampled sweep takes this many times fewer flips under the sanitizers,
// which run a reader about ten times slower.
#ifdef FLIP_SWEEP_SANITIZED
const size_t SPARSENESS = 4;
#else
// A factor of 1 leaves the caller's step as it is, even or odd.
const size_t SPARSENESS = 1;
#endif

// The step of a sample of every every-th flip as this build takes it: an
// odd one where it is made longer, so that the sample still takes every bit
// of a byte.
size_t sampleStep(size_t every)
{
    // With every 10 and a factor of 4 the step would be 40, a multiple of 8, and each flip would
    // hit the same bit; 41 moves on by one bit each time.
    const size_t step = every * SPARSENESS;
    return SPARSENESS > 1 && step % 2 == 0 ? step + 1 : step;
}

// What one flip gave: its faults by check, and the first of each.
struct FlipFaults {
    // Both maps get a check's entry at its first fault, so addTo can look up the first by any
    // check that was counted.
    std::map<char, size_t> count;
    std::map<char, std::string> first;
};

// Must be called once per flip: flipsWith grows by one for a check however many faults it gave,
// faults by their number. Three faults of one check add 1 and 3.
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

int runOne(const DamageOracle &oracle, Flip flip, const std::string &keep)
{
    // The arguments give only an offset, so the kind is looked up for the printout; it stays empty
    // for a byte that is not structural.
    for (const auto &byte : oracle.structuralBytes()) {
        if (byte.offset == flip.offset)
            flip.kind = byte.kind;
    }
    // Has to come before flipped, which indexes the file without a check.
    if (flip.offset >= oracle.undamaged().size()) {
        std::fprintf(stderr, "offset %zu is past the file's %zu bytes\n", flip.offset, oracle.undamaged().size());
        return 2;
    }
    const TempDir scratch;
    const std::string damaged = flipped(oracle.undamaged(), flip);
    if (!keep.empty())
        writeFile(keep, damaged);
    // The faults are taken before said is called below, as both are given the same scratch folder.
    const auto faults = oracle.faults(damaged, scratch.path());
    std::printf("offset %zu %s (%s): %zu faults\nthe reader says: %s\n", flip.offset, flip.change().c_str(),
                flip.kind.empty() ? "not a structural byte" : flip.kind.c_str(), faults.size(),
                oracle.said(damaged, scratch.path()).c_str());
    for (const Fault &fault : faults)
        std::printf("  %c: %s\n", static_cast<char>(fault.check), fault.description.c_str());
    // The result is 0 whether or not faults were found; only an offset past the end gives another.
    return 0;
}

} // namespace

// Counts the bits of all bytes in one run, so a sample carries over from byte to byte: with every
// 3 and phase 0 the first byte gives bits 0, 3 and 6 and the second begins at bit 1. The step must
// not be 0, and a phase not below it picks nothing.
std::vector<Flip> flipsOf(const std::vector<FileStructure::Byte> &bytes, size_t every, size_t phase)
{
    std::vector<Flip> flips;
    size_t n = 0;
    for (const auto &byte : bytes) {
        for (unsigned bit = 0; bit < BITS; ++bit, ++n) {
            if (n % every == phase)
                flips.push_back({byte.offset, bit, byte.kind, byte.page});
        }
    }
    return flips;
}

// Each byte has 255 writes, its present value being left out as no change. Every offset must lie
// within the file.
std::vector<Flip> writesOf(const std::vector<FileStructure::Byte> &bytes, const std::string &file, size_t every,
                           size_t phase)
{
    const int VALUES = 256;
    std::vector<Flip> writes;
    size_t n = 0;
    for (const auto &byte : bytes) {
        for (int value = 0; value < VALUES; ++value) {
            // The count moves on only for values that differ. With every 100 the first byte gives
            // numbers 0, 100 and 200 of its 255, and number 300 falls in the second byte. The cast
            // keeps bytes above 127 from comparing as negative.
            if (value != static_cast<unsigned char>(file[byte.offset]) && n++ % every == phase)
                writes.push_back({byte.offset, 0, byte.kind, byte.page, value});
        }
    }
    return writes;
}

std::string Flip::change() const
{
    return value == NO_VALUE ? "bit " + std::to_string(bit) : "written over with " + std::to_string(value);
}

// Takes the file by value, so the caller's bytes stay as they were. The offset must lie within it.
std::string flipped(std::string file, const Flip &flip)
{
    // Flipping bit 1 of 0x05 gives 0x05 ^ 0x02 = 0x07; a write puts its value there whatever was
    // before.
    file[flip.offset] = static_cast<char>(flip.value == Flip::NO_VALUE ? file[flip.offset] ^ (1u << flip.bit) : flip.value);
    return file;
}

// Adds up faults, not flips: a single flip may count several times.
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
        // setw holds for one field only, while left and right stay set until changed, so both are
        // given anew for each column.
        out << std::left << std::setw(KIND_WIDTH) << kind.first << std::right << std::setw(COUNT_WIDTH) << kind.second.flips;
        all.flips += kind.second.flips;
        for (char check : CHECKS) {
            const auto with = kind.second.flipsWith.find(check);
            out << std::setw(COUNT_WIDTH) << (with == kind.second.flipsWith.end() ? 0 : with->second);
            // A kind has an entry in faults for each check it has in flipsWith, as addTo fills
            // both together, so at finds it.
            if (with != kind.second.flipsWith.end()) {
                all.flipsWith[check] += with->second;
                all.faults[check] += kind.second.faults.at(check);
            }
        }
        out << "\n";
    }
    // The two closing lines differ in their map, which is told by its address; the second has no
    // number of flips to show.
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
            out << "  offset " << example.flip.offset << " " << example.flip.change() << " (" << example.flip.kind
                << "): " << example.description << "\n";
    }
}

// Calls the oracle's faults from several threads at once, so that must be able to run in parallel
// on one oracle.
SweepTable sweep(const DamageOracle &oracle, const std::vector<Flip> &flips, unsigned threads, size_t examples)
{
    // Sized before the threads start and never resized: each worker writes only to the entries it
    // drew, so no lock is needed.
    std::vector<FlipFaults> found(flips.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        // Each worker has a folder of its own, since a run writes its files there.
        const TempDir scratch;
        // The atomic step gives every index to one worker only; a slow flip holds up its own
        // worker and no other.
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
    // All workers must have ended before their results are read below.
    for (std::thread &worker : workers)
        worker.join();
    SweepTable table;
    std::map<char, std::map<std::string, size_t>> exampleKinds;
    // Adding in the order of the flips keeps the table and its examples the same whatever the
    // number of threads.
    for (size_t i = 0; i < flips.size(); ++i)
        addTo(table, flips[i], found[i], examples, exampleKinds);
    return table;
}

std::string faultsOfSample(const DamageOracle &oracle, size_t every, unsigned threads, size_t examples,
                           const std::vector<FileStructure::Byte> &bytes)
{
    const TempDir scratch;
    // The undamaged file is judged first: faults it already has would turn up again in the sweep
    // and say nothing of the damage.
    const std::vector<Fault> sound = oracle.faults(oracle.undamaged(), scratch.path());
    if (!sound.empty()) {
        std::string text = "the undamaged file: " + std::to_string(sound.size()) + " faults, the first of each check:";
        std::map<char, size_t> shown;
        for (const Fault &fault : sound) {
            // At most `examples` faults of each check are written out, though the number above
            // counts them all.
            if (shown[fault.check]++ < examples)
                text += std::string("\n  ") + static_cast<char>(fault.check) + ": " + fault.description;
        }
        return text;
    }
    // Bytes given are swept as they are; an empty list stands for the oracle's own, less the
    // schema records.
    const SweepTable table = sweep(
        oracle, flipsOf(bytes.empty() ? withoutSchemaRecords(oracle.structuralBytes()) : bytes, sampleStep(every)), threads,
        examples);
    if (table.faults() == 0)
        return "";
    std::ostringstream text;
    table.print(text);
    return text.str();
}

// hardware_concurrency may give 0, and one core halves to 0, so at least one thread is kept; eight
// cores give four. The clock starts here, so the wall time printed by runSweep counts from the
// making of the arguments.
SweepArguments::SweepArguments()
    : threads(std::max(1u, std::thread::hardware_concurrency() / 2)), start(std::chrono::steady_clock::now())
{
}

bool SweepArguments::parse(int argc, char **argv, const std::vector<std::string> &databases, const std::string &usage)
{
    const bool read = parse(argc, argv);
    const bool known = std::find(databases.begin(), databases.end(), database) != databases.end();
    // A program that lists no databases refuses the option, and one that does takes only a name
    // from its list.
    if (!read || (databases.empty() ? !database.empty() : !known)) {
        std::fprintf(stderr, "usage: %s\n", usage.c_str());
        return false;
    }
    // SQLite takes this setting only before it is initialised, so parse must run before anything
    // uses the library. Without memory statistics the threads do not contend for the lock around
    // their counters.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return true;
}

bool SweepArguments::parse(int argc, char **argv)
{
    // Steps i on to the option's value. Base 0 also takes hexadecimal, such as 0x1F; a missing
    // value reads as 0, which the last line refuses for the threads and the step.
    auto number = [&](int &i) { return ++i < argc ? std::strtoull(argv[i], nullptr, 0) : 0ULL; };
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--threads")
            threads = static_cast<unsigned>(number(i));
        else if (option == "--every")
            every = static_cast<size_t>(number(i));
        else if (option == "--phase")
            phase = static_cast<size_t>(number(i));
        else if (option == "--examples")
            examples = static_cast<size_t>(number(i));
        else if (option == "--keep" && i + 1 < argc)
            keep = argv[++i];
        else if (option == "--kind" && i + 1 < argc)
            kind = argv[++i];
        else if (option == "--table" && i + 1 < argc)
            trees = namesIn(argv[++i]);
        else if (option == "--db" && i + 1 < argc)
            database = argv[++i];
        else if (option == "--flip") {
            one = true;
            flip.offset = static_cast<size_t>(number(i));
            flip.bit = static_cast<unsigned>(number(i));
        } else if (option == "--write") {
            // Only the low byte is kept, so 256 is written as 0.
            one = true;
            flip.offset = static_cast<size_t>(number(i));
            flip.value = static_cast<int>(number(i) & 0xFF);
        } else if (option == "--values") {
            values = true;
        } else if (option == "--log") {
            log = true;
        } else
            return false;
    }
    // A phase not below the step would select no flip at all, and a bit of 8 or more lies outside
    // the byte.
    return threads > 0 && every > 0 && phase < every && flip.bit < BITS;
}

int runSweep(const DamageOracle &oracle, const SweepArguments &arguments)
{
    // A single change is tried at once, with no sweep and no table.
    if (arguments.one)
        return runOne(oracle, arguments.flip, arguments.keep);
    const TempDir scratch;
    // Faults of the undamaged file are only counted and printed here; unlike in faultsOfSample,
    // the sweep goes on.
    const size_t undamagedFaults = oracle.faults(oracle.undamaged(), scratch.path()).size();
    const std::vector<FileStructure::Byte> bytes =
        arguments.trees.empty() ? oracle.structuralBytes() : oracle.treeBytesOf(arguments.trees);
    std::vector<Flip> flips = arguments.values ? writesOf(bytes, oracle.undamaged(), arguments.every, arguments.phase)
                                               : flipsOf(bytes, arguments.every, arguments.phase);
    // The kind is filtered after the sample is taken, so the step counts over the bytes of all
    // kinds and a kind shows the same flips as in a full sweep with the same step and phase.
    flips.erase(std::remove_if(flips.begin(), flips.end(),
                               [&](const Flip &flip) { return !arguments.kind.empty() && flip.kind != arguments.kind; }),
                flips.end());
    std::printf("%zu bytes, %zu structural flips (every %zu), %u threads; the undamaged file: %zu faults\n",
                oracle.undamaged().size(), flips.size(), arguments.every, arguments.threads, undamagedFaults);
    const SweepTable table = sweep(oracle, flips, arguments.threads, arguments.examples);
    table.print(std::cout);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - arguments.start).count();
    std::printf("wall time %.1f s\n", seconds);
    return 0;
}

} // namespace testsupport
