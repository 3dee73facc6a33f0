#include "ReportRecorder.h"

#include <algorithm>
#include <cmath>

#include "despatch.h"

namespace testsupport {

using commom::details::OP_SCAN;
using commom::details::TYPE_FINISHED;

bool operator==(const Report &a, const Report &b)
{
    return a.operation == b.operation && a.type == b.type && std::fabs(a.progress - b.progress) < 1e-9 &&
           a.msg == b.msg && a.key == b.key;
}

std::ostream &operator<<(std::ostream &os, const Report &report)
{
    return os << "(" << report.operation << ", " << report.type << ", " << report.progress << ", \"" << report.msg
              << "\", \"" << report.key << "\")";
}

ReportRecorder::ReportRecorder() : state_(std::make_shared<State>()) {}

ReportRecorder::Callback ReportRecorder::callback() const
{
    std::shared_ptr<State> state = state_;
    return [state](int operation, int type, double progress, std::string msg, std::string key) {
        std::lock_guard<std::mutex> guard(state->lock);
        state->reports.push_back({operation, type, progress, std::move(msg), std::move(key)});
        state->arrived.notify_all();
    };
}

std::vector<Report> ReportRecorder::reports() const
{
    std::lock_guard<std::mutex> guard(state_->lock);
    return state_->reports;
}

bool ReportRecorder::waitFor(const std::function<bool(const std::vector<Report> &)> &done,
                             std::chrono::seconds limit) const
{
    std::unique_lock<std::mutex> guard(state_->lock);
    return state_->arrived.wait_for(guard, limit, [&] { return done(state_->reports); });
}

bool ReportRecorder::waitForScanFinished(std::chrono::seconds limit) const
{
    return waitFor(
        [](const std::vector<Report> &reports) {
            return std::any_of(reports.begin(), reports.end(), [](const Report &report) {
                return report.operation == OP_SCAN && report.type == TYPE_FINISHED;
            });
        },
        limit);
}

} // namespace testsupport
