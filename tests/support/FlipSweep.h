#ifndef LOOMFIX_TESTS_FLIPSWEEP_H
#define LOOMFIX_TESTS_FLIPSWEEP_H

#include "DamageOracle.h"
#include "FileStructure.h"

#include <chrono>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace testsupport {

// One bit of a structural byte of the undamaged file flipped, or the byte
// written over with a value (as the fuzz targets write it); the byte's page.
struct Flip {
    static constexpr int NO_VALUE = -1;
    size_t offset;
    unsigned bit;
    std::string kind;
    unsigned page = 0;
    int value = NO_VALUE;

    // "bit B", or "written over with V".
    std::string change() const;
};

// The flips of every bit of the bytes given, in offset order, or of every
// `every`-th of them, from the `phase`-th on.
std::vector<Flip> flipsOf(const std::vector<FileStructure::Byte> &bytes, size_t every = 1, size_t phase = 0);
// Every byte given written over with each value it does not hold in file,
// or every `every`-th of those, from the `phase`-th on.
std::vector<Flip> writesOf(const std::vector<FileStructure::Byte> &bytes, const std::string &file, size_t every = 1,
                           size_t phase = 0);
std::string flipped(std::string file, const Flip &flip);

// What the oracle found of a set of flips: by kind of flip, the flips and
// how many of them gave a fault of each check; and of each check a few
// faults of each kind of flip that gives it, each with its flip.
struct SweepTable {
    struct Kind {
        size_t flips = 0;
        std::map<char, size_t> flipsWith;
        std::map<char, size_t> faults;
    };
    struct Example {
        Flip flip;
        std::string description;
    };
    std::map<std::string, Kind> kinds;
    std::map<char, std::vector<Example>> examples;

    size_t faults() const;
    void print(std::ostream &out) const;
};

// Runs the oracle on each flip on `threads` threads, each in a scratch folder
// of its own; keeps up to `examples` faults of each check and kind.
SweepTable sweep(const DamageOracle &oracle, const std::vector<Flip> &flips, unsigned threads, size_t examples);

// The faults of the oracle's undamaged file (up to `examples` of each
// check), or where it has none those of a sample of flips (every every-th
// bit of the bytes given, else of its structural bytes but the schema's
// records, see withoutSchemaRecords; about every (4 * every)-th under the
// sanitizers) as the sweep's table prints them; "" where there are none.
std::string faultsOfSample(const DamageOracle &oracle, size_t every, unsigned threads, size_t examples,
                           const std::vector<FileStructure::Byte> &bytes = {});

// What a sweep program is asked:
//   [--db NAME] [--log] [--threads N] [--every K [--phase R]] [--examples N] [--kind KIND] [--table NAME[,NAME...]]
//   [--values]
//   [--db NAME] [--log] --flip OFFSET BIT | --write OFFSET VALUE [--keep FILE]
// --log damages the database's write-ahead log (its header and frame
// headers) instead of the file; --table sweeps the structural bytes of the
// b-trees named alone, of tables or of indexes; --values sweeps every value
// of each byte instead of its bits; --phase R takes the sample of every
// K-th flip from the R-th on (R below K), so that K programs, each of one
// phase, sweep every flip between them.
struct SweepArguments {
    unsigned threads;
    size_t every = 1;
    size_t phase = 0;
    size_t examples = 1;
    bool one = false;
    bool values = false;
    bool log = false;
    Flip flip{0, 0, ""};
    std::string keep;
    std::string kind;
    std::vector<std::string> trees;
    std::string database;
    // When the program started.
    std::chrono::steady_clock::time_point start;

    SweepArguments();
    // Reads a program's arguments, whose --db names one of databases (none:
    // the program takes no --db), or prints the usage and returns false.
    // Before SQLite starts, turns off its allocation statistics, whose lock
    // the workers would share.
    bool parse(int argc, char **argv, const std::vector<std::string> &databases, const std::string &usage);

private:
    bool parse(int argc, char **argv);
};

// Runs what the arguments ask with the oracle, printing to the standard
// output: the whole sweep (its table and the wall time since the program
// started), or one flip with all its faults and what the reader says of
// it. Returns the program's exit code.
int runSweep(const DamageOracle &oracle, const SweepArguments &arguments);

} // namespace testsupport

#endif
