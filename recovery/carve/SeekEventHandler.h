#ifndef QUELT_SQLITE_SEEKEVENTHANDLER_H
#define QUELT_SQLITE_SEEKEVENTHANDLER_H

#include "carve/Record.h"

#include <memory>

namespace quelt {
namespace sqlite {

// Receives the page boundaries and the accepted records of one seek thread.
class SeekEventHandler {
public:
    virtual ~SeekEventHandler() = default;
    virtual void seekingPage(unsigned pageNumber) = 0;
    // Handlers that buffer records per page flush them here.
    virtual void seekedPage(unsigned pageNumber) = 0;
    // The record is reused for the next offset: copy out what is kept.
    // Returns what is added to the seek's count (0 or 1).
    virtual unsigned seekedRecord(std::shared_ptr<Record> &record) = 0;
};

} // namespace sqlite
} // namespace quelt

#endif
