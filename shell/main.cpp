#include <QApplication>

#include "Startup.h"
#include "WorkingFolder.h"

int main(int argc, char *argv[])
{
    WorkingFolder::capture();
    int code = 0;
    {
        QApplication app(argc, argv);
        RunningApplication running = startApplication(app);
        code = app.exec();
        stopApplication(running);
    }
    finishProcess(code);
}
