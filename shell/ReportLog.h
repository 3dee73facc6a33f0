#ifndef LOOMFIX_SHELL_REPORTLOG_H
#define LOOMFIX_SHELL_REPORTLOG_H

#include <memory>
#include <string>

class QFile;

// The shared report log, "error.log" in the working folder; made by its first
// user (main, at start-up) and released at process exit.
std::shared_ptr<QFile> reportLogFile();

// Appends one report line, message "-" detail "\r\n", to the shared log and
// flushes it. Every reporting thread writes here: the lines are written one at
// a time, so they never interleave. A file that is not open takes nothing.
void appendReportLine(QFile &log, const std::string &message, const std::string &detail);

#endif
