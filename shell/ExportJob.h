#ifndef LOOMFIX_SHELL_EXPORTJOB_H
#define LOOMFIX_SHELL_EXPORTJOB_H

#include <QString>
#include <functional>
#include <future>
#include <vector>

#include "RecordItems.h"

class PhoneCommunication;

// What one export managed: outputs in place and outputs that could not be
// written (or copied, or were refused).
struct ExportOutcome {
    int written = 0;
    int failed = 0;

    // Something should have been written and nothing was.
    bool nothingWritten() const { return written == 0 && failed > 0; }
    void add(bool done) { ++(done ? written : failed); }
};

// The items an export takes: all of them, or the ticked ones (tickOf, with
// the overloads of the record types); in order.
template <typename Item>
std::vector<Item> exportedItems(const std::vector<Item> &items, bool all)
{
    if (all)
        return items;
    std::vector<Item> chosen;
    for (const Item &item : items)
        if (tickOf(item) == Qt::Checked)
            chosen.push_back(item);
    return chosen;
}

// Runs write for every item; an item whose write throws counts as failed and
// the walk goes on.
template <typename Item, typename Write>
void exportEach(const std::vector<Item> &items, ExportOutcome &outcome, Write write)
{
    for (const Item &item : items) {
        bool done = false;
        try {
            done = write(item);
        } catch (...) {
            done = false;
        }
        outcome.add(done);
    }
}

// Starts the export's work on a detached thread; the work counts into the
// outcome. Whatever the work does, even throw, the controller's export_finish
// follows exactly once with the outcome, unless the application is shutting
// down. The future is ready once the thread has emitted it (or skipped it).
std::shared_future<void> startExportThread(PhoneCommunication *controller, std::function<void(ExportOutcome &)> work);

#endif
