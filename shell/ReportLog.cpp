#include "ReportLog.h"

#include <QFile>
#include <mutex>

#include "WorkingFolder.h"
#include "singleton.h"

std::shared_ptr<QFile> reportLogFile()
{
    return commom::utils::singleton<QFile>::instance_ptr(WorkingFolder::file("error.log"));
}

void appendReportLine(QFile &log, const std::string &message, const std::string &detail)
{
    static std::mutex writing;
    std::lock_guard<std::mutex> guard(writing);
    // Each text up to its first zero byte, as the line format has it.
    log.write(message.c_str());
    log.write("-");
    log.write(detail.c_str());
    log.write("\r\n");
    log.flush();
}
