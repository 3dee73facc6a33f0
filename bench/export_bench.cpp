// Times the message export: 100,000 messages written as conversation pages
// through the backup's page writer, as the export thread does it, into a
// fresh folder and then once more over the pages of the first run.
//
//   export_bench [conversations, default 1000] [parent of the target folder]
//
// A target on tmpfs (/dev/shm) leaves out the file system's cost of making
// the files.
// The messages are spread evenly over the conversations; every tenth
// conversation repeats an earlier one's name, so the repeat numbering runs too.
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ExportConversations.h"
#include "app_message.h"
#include "backup.h"
#include "bench_messages.h"

namespace {

using commom::details::app_message;
using commom::details::backup;

const int MESSAGES = 100000;
const int NAME_REPEAT_EVERY = 10;

std::shared_ptr<backup> backupWithMessages(const std::string &folder, int conversations,
                                           std::vector<TextmsgDataItem> &rows)
{
    auto reader = std::make_shared<app_message>(folder);
    for (int m = 0; m < MESSAGES; ++m) {
        const int handle = m % conversations;
        reader->message_groups[handle].push_back(benchsupport::benchMessage(handle, m));
    }
    for (int c = 0; c < conversations; ++c) {
        const int named = c % NAME_REPEAT_EVERY == NAME_REPEAT_EVERY - 1 ? c - 1 : c;
        TextmsgDataItem row;
        row.handleId = c;
        row.name = QString("联系人 %1").arg(named);
        rows.push_back(row);
    }
    auto source = std::make_shared<backup>(folder);
    source->apps.push_back(reader);
    return source;
}

double exportOnce(const QString &folder, const std::vector<TextmsgDataItem> &rows,
                  const std::shared_ptr<backup> &source)
{
    ExportOutcome outcome;
    QElapsedTimer clock;
    clock.start();
    exportMessageConversations(folder, rows, true, source, outcome);
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (outcome.failed != 0 || outcome.written != static_cast<int>(rows.size())) {
        std::fprintf(stderr, "export failed: %d written, %d failed\n", outcome.written, outcome.failed);
        std::exit(EXIT_FAILURE);
    }
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    const int conversations = argc > 1 ? std::atoi(argv[1]) : 1000;
    if (conversations <= 0 || conversations > MESSAGES) {
        std::fprintf(stderr, "conversations: 1 to %d\n", MESSAGES);
        return EXIT_FAILURE;
    }
    QTemporaryDir backupFolder;
    QTemporaryDir target((argc > 2 ? QString(argv[2]) : QDir::tempPath()) + "/export_bench-XXXXXX");
    std::vector<TextmsgDataItem> rows;
    const auto source = backupWithMessages(backupFolder.path().toStdString(), conversations, rows);

    std::printf("%d messages in %d conversations\n", MESSAGES, conversations);
    for (const char *run : {"fresh folder", "over the first run"}) {
        const double seconds = exportOnce(target.path(), rows, source);
        std::printf("%-20s %8.3f s  %10.0f messages/s  %8.0f pages/s\n", run, seconds, MESSAGES / seconds,
                    conversations / seconds);
    }
    return 0;
}
