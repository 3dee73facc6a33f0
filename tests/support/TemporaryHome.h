#ifndef LOOMFIX_TESTS_TEMPORARYHOME_H
#define LOOMFIX_TESTS_TEMPORARYHOME_H

#include <QString>
#include <QTemporaryDir>

// A temporary home, working folder and temporary folder for a program that
// runs the application's objects, so that its data folder, "Set.ini",
// "error.log" and backup search never touch the user's own. Made before the
// QApplication; the working folder becomes the current folder.
class TemporaryHome {
public:
    TemporaryHome();
    bool isValid() const { return root.isValid(); }
    QString home() const { return root.path() + "/home"; }
    void remove() { root.remove(); }

private:
    QTemporaryDir root;
};

#endif
