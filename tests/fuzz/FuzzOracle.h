#ifndef LOOMFIX_FUZZ_FUZZORACLE_H
#define LOOMFIX_FUZZ_FUZZORACLE_H

#include "DamageOracle.h"
#include "FuzzDamage.h"
#include "FuzzScratch.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace fuzzsupport {

// Ends the run on a fault a flip oracle found in a reader's recovery of a
// damaged file, saying what was damaged, how many faults there were and the
// first.
inline void failOnFaults(const std::vector<testsupport::Fault> &faults, const std::string &what)
{
    if (faults.empty())
        return;
    const testsupport::Fault &first = faults.front();
    std::fprintf(stderr, "%s: %zu faults, the first (%c, %s): %s\n", what.c_str(), faults.size(),
                 static_cast<char>(first.check), first.kind.c_str(), first.description.c_str());
    std::abort();
}

// Writes inputs over the structural bytes of an oracle's file, its file
// header and page 1 among them (as StructureDamage does; see
// withoutSchemaRecords), and ends the run on a fault of the reader's
// recovery of the damaged copy; the undamaged file is judged first.
class StructureFuzz {
public:
    explicit StructureFuzz(const testsupport::DamageOracle &oracle) : oracle_(oracle)
    {
        for (const auto &byte : testsupport::withoutSchemaRecords(oracle.structuralBytes()))
            places_.bytes.push_back(byte.offset);
        failOnFaults(oracle.faults(oracle.undamaged(), scratch().path()), "the undamaged file");
    }

    void run(const uint8_t *data, size_t size) const
    {
        std::string bytes = oracle_.undamaged();
        size_t chosen = 0;
        if (places_.damage(data, size, bytes, chosen))
            failOnFaults(oracle_.faults(bytes, scratch().path()),
                         "the byte at offset " + std::to_string(places_.bytes[chosen]) + " written over");
    }

private:
    const testsupport::DamageOracle &oracle_;
    StructureDamage places_;
};

} // namespace fuzzsupport

#endif
