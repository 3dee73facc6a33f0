#ifndef LOOMFIX_TESTS_SCOPEDFILESIZELIMIT_H
#define LOOMFIX_TESTS_SCOPEDFILESIZELIMIT_H

#include <csignal>

#include <sys/resource.h>

namespace testsupport {

// A full disk, as the writing process sees it: while the object lives, a
// write that would make any file longer than bytes fails (EFBIG) instead of
// stopping the process. The limit is the process's: no other thread should
// write files meanwhile.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        savedSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~ScopedFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, savedSignal_);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit &) = delete;
    ScopedFileSizeLimit &operator=(const ScopedFileSizeLimit &) = delete;

private:
    rlimit saved_{};
    void (*savedSignal_)(int) = SIG_DFL;
};

} // namespace testsupport

#endif
