#ifndef LOOMFIX_TESTS_REPORTRECORDER_H
#define LOOMFIX_TESTS_REPORTRECORDER_H

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace testsupport {

// One call of the catalogue's notification callback.
struct Report {
    int operation;
    int type;
    double progress;
    std::string msg;
    std::string key;
};

// Equal operation, type, texts, and progress within 1e-9.
bool operator==(const Report &a, const Report &b);
std::ostream &operator<<(std::ostream &os, const Report &report);

// Records the reports that reach a notification callback, from any thread.
class ReportRecorder {
public:
    using Callback = std::function<void(int, int, double, std::string, std::string)>;

    ReportRecorder();
    // A callback to store in the catalogue; it stays safe to call after the
    // recorder is gone.
    Callback callback() const;
    std::vector<Report> reports() const;
    // Waits until the reports so far satisfy done; false when they did not
    // within the limit.
    bool waitFor(const std::function<bool(const std::vector<Report> &)> &done,
                 std::chrono::seconds limit = std::chrono::seconds(120)) const;
    // Waits until the whole scan's finished report (OP_SCAN, TYPE_FINISHED)
    // has arrived; false when it did not come within the limit.
    bool waitForScanFinished(std::chrono::seconds limit = std::chrono::seconds(120)) const;

private:
    struct State {
        std::mutex lock;
        std::condition_variable arrived;
        std::vector<Report> reports;
    };
    std::shared_ptr<State> state_;
};

} // namespace testsupport

#endif
