#include "ExportJob.h"

#include <QDir>
#include <QFileInfo>
#include <thread>

#include "PhoneCommunication.h"
#include "ShutdownGate.h"

bool makeCategoryFolder(const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        QDir().mkdir(folder);
    return QFileInfo(folder).isDir();
}

void startExportThread(PhoneCommunication *controller, int type, std::function<void(ExportOutcome &)> work)
{
    std::thread([controller, type, work = std::move(work)] {
        ExportOutcome outcome;
        try {
            work(outcome);
        } catch (...) {
            outcome.failed += 1;
        }
        if (ShutdownGate::Pass pass = ShutdownGate::process().enter())
            emit controller->export_finish(type, outcome.written, outcome.failed);
    }).detach();
}
