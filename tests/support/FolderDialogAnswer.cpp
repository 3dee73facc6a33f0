/*
 * A timer polls for an active modal file dialog, stops at the first one, records its start folder
 * and accepts or rejects it. The timer runs inside the dialog's own event loop, so the object must
 * exist before the blocking call opens the dialog.
 */
#include "FolderDialogAnswer.h"

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

struct FolderDialogAnswer::State {
    QTimer timer;
    bool asked = false;
    QString startFolder;
};

FolderDialogAnswer::FolderDialogAnswer(const QString &folder) : state(std::make_shared<State>())
{
    State *s = state.get();
    QObject::connect(&s->timer, &QTimer::timeout, [s, folder] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        s->timer.stop();
        s->asked = true;
        s->startFolder = dialog->directory().absolutePath();
        if (folder.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->setDirectory(folder);
        // QFileDialog's accept is protected; through QDialog it is public and still dispatches
        // virtually.
        static_cast<QDialog *>(dialog)->accept();
    });
    s->timer.start(10);
}

bool FolderDialogAnswer::asked() const
{
    return state->asked;
}

QString FolderDialogAnswer::startFolder() const
{
    return state->startFolder;
}
