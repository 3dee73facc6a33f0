#include "ExportJob.h"

#include <future>
#include <thread>

#include "PhoneCommunication.h"
#include "ShutdownGate.h"

std::shared_future<void> startExportThread(PhoneCommunication *controller, std::function<void(ExportOutcome &)> work)
{
    std::promise<void> done;
    std::shared_future<void> finished = done.get_future().share();
    std::thread([controller, work = std::move(work), done = std::move(done)]() mutable {
        ExportOutcome outcome;
        try {
            work(outcome);
        } catch (...) {
            outcome.failed += 1;
        }
        if (ShutdownGate::Pass pass = ShutdownGate::process().enter())
            emit controller->export_finish(outcome.written, outcome.failed);
        done.set_value();
    }).detach();
    return finished;
}
