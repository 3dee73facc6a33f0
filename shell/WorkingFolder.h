#ifndef LOOMFIX_SHELL_WORKINGFOLDER_H
#define LOOMFIX_SHELL_WORKINGFOLDER_H

#include <QString>

// The folder the program was started in, where "Set.ini", "error.log" and the
// device-backup logs live. It is taken once at start-up: a scan later makes the
// backup folder the process's current folder, and these files must never land
// in a user's backup.
class WorkingFolder {
public:
    // Takes the current folder; main calls it first, before any other thread
    // runs. Without that call the folder is taken on first use.
    static void capture();
    static QString path();
    // The absolute path of a file of that folder.
    static QString file(const QString &name);
};

#endif
