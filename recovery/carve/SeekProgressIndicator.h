#ifndef QUELT_SQLITE_SEEKPROGRESSINDICATOR_H
#define QUELT_SQLITE_SEEKPROGRESSINDICATOR_H

#include "common/Timer.h"

#include <mutex>

namespace quelt {
namespace sqlite {

// Progress of one seek, advanced by its worker threads and read by a poller.
class SeekProgressIndicator {
public:
    SeekProgressIndicator() = default;
    explicit SeekProgressIndicator(unsigned totalPages) : totalPages_(totalPages) {}
    SeekProgressIndicator(const SeekProgressIndicator &other);
    SeekProgressIndicator &operator=(const SeekProgressIndicator &other);

    void init(unsigned totalPages);
    void inc(unsigned pages, unsigned records);
    void complete();
    void get(unsigned &totalPages, unsigned long long &elapsedMs, unsigned &pagesDone,
             unsigned &recordsFound, bool &completed) const;

private:
    unsigned totalPages_ = 0;
    unsigned long long elapsed_ = 0;
    unsigned pagesDone_ = 0;
    unsigned recordsFound_ = 0;
    bool completed_ = false;
    common::Timer timer_;
    mutable std::mutex lock_;
};

} // namespace sqlite
} // namespace quelt

#endif
