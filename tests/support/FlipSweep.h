#ifndef LOOMFIX_TESTS_FLIPSWEEP_H
#define LOOMFIX_TESTS_FLIPSWEEP_H

#include "FileStructure.h"
#include "FlipOracle.h"

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace swtest {

// One bit of a structural byte of the undamaged file flipped.
struct Flip {
    size_t offset;
    unsigned bit;
    std::string kind;
};

// The flips of every bit of the bytes given, in offset order, or of every
// `every`-th of them.
std::vector<Flip> flipsOf(const std::vector<testsupport::FileStructure::Byte> &bytes, size_t every = 1);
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
SweepTable sweep(const FlipOracle &oracle, const std::vector<Flip> &flips, unsigned threads, size_t examples);

} // namespace swtest

#endif
