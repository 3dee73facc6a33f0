#include "carve/SeekProgressIndicator.h"

namespace quelt {
namespace sqlite {

SeekProgressIndicator::SeekProgressIndicator(const SeekProgressIndicator &other)
{
    *this = other;
}

SeekProgressIndicator &SeekProgressIndicator::operator=(const SeekProgressIndicator &other)
{
    if (this == &other)
        return *this;
    std::lock(lock_, other.lock_);
    std::lock_guard<std::mutex> mine(lock_, std::adopt_lock);
    std::lock_guard<std::mutex> theirs(other.lock_, std::adopt_lock);
    totalPages_ = other.totalPages_;
    elapsed_ = other.elapsed_;
    pagesDone_ = other.pagesDone_;
    recordsFound_ = other.recordsFound_;
    completed_ = other.completed_;
    timer_ = other.timer_;
    return *this;
}

void SeekProgressIndicator::init(unsigned totalPages)
{
    std::lock_guard<std::mutex> guard(lock_);
    totalPages_ = totalPages;
    pagesDone_ = 0;
    recordsFound_ = 0;
    elapsed_ = 0;
    completed_ = false;
    timer_.start();
}

void SeekProgressIndicator::inc(unsigned pages, unsigned records)
{
    std::lock_guard<std::mutex> guard(lock_);
    elapsed_ = timer_.elapsed();
    pagesDone_ += pages;
    recordsFound_ += records;
}

void SeekProgressIndicator::complete()
{
    std::lock_guard<std::mutex> guard(lock_);
    completed_ = true;
}

void SeekProgressIndicator::get(unsigned &totalPages, unsigned long long &elapsedMs,
                                unsigned &pagesDone, unsigned &recordsFound, bool &completed) const
{
    std::lock_guard<std::mutex> guard(lock_);
    totalPages = totalPages_;
    elapsedMs = elapsed_;
    pagesDone = pagesDone_;
    recordsFound = recordsFound_;
    completed = completed_;
}

} // namespace sqlite
} // namespace quelt
