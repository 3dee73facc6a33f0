#ifndef LOOMFIX_SHELL_SCANFAILUREREASON_H
#define LOOMFIX_SHELL_SCANFAILUREREASON_H

#include <QString>
#include <string>

// What the user is told when a scan could read nothing of its backup: the
// Chinese reason for a failure the backup's manifest reports, or the report's
// own text for any other. The log keeps the report's text.
QString scanFailureReason(const std::string &report);

#endif
