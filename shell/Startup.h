#ifndef LOOMFIX_SHELL_STARTUP_H
#define LOOMFIX_SHELL_STARTUP_H

#include <memory>
#include <string>

#include "TavrinWindow.h"

class QApplication;
class QFile;
namespace commom {
namespace details {
class backup_manage;
}
} // namespace commom

// What main holds from start-up until the event loop has ended.
struct RunningApplication {
    std::unique_ptr<TavrinWindow> window;
    std::shared_ptr<commom::details::backup_manage> catalogue;
    std::shared_ptr<QFile> log;
};

// Everything the user-interface thread owns, made in its fixed order: the
// folders, GlobalManager, the shown main window, the controller, the report
// log, device events. From here on a write past a file-size limit fails
// instead of ending the process. The working folder must have been captured.
RunningApplication startApplication(QApplication &app);

// After the event loop: closes the door to other threads, tells the catalogue
// that the program exits, then releases the controller, GlobalManager, main's
// references and the main window, in this order.
void stopApplication(RunningApplication &running);

// The device-event callback registered at start-up, called on the device
// library's thread: events 1 (attached) and 2 (detached) go to the controller
// while the shutdown gate is open; every other event is ignored.
void onDeviceEvent(int event, const std::string &udid, int connection, void *key);

// Ends the process with code without destroying its static objects: worker
// threads that still run keep what they use until the process is gone.
[[noreturn]] void finishProcess(int code);

#endif
