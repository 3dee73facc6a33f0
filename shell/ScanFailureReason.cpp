#include "ScanFailureReason.h"

#include <QObject>

namespace {

// The manifest's failure reports and what each means to the user.
struct ManifestFailure {
    const char *report;
    const char *reason;
};

const char *const MISSING = "备份中没有文件清单，备份不完整";
const char *const UNREADABLE = "备份的文件清单无法读取，可能已损坏或已加密";
const char *const EMPTY = "备份的文件清单中没有任何文件";
const char *const CUT = "备份的文件清单不完整，只能读出其中一部分";

const ManifestFailure MANIFEST_FAILURES[] = {
    {"Manifest.mbdb not exsit", MISSING},    {"Manifest.mbdb open fail", UNREADABLE},
    {"Manifest.mbdb read fail", UNREADABLE}, {"Manifest.db open fail", UNREADABLE},
    {"get tiny file map fail", UNREADABLE},  {"Manifest.mbdb empty", EMPTY},
    {"Manifest.db empty", EMPTY},            {"Manifest.mbdb read in part", CUT},
};

} // namespace

QString scanFailureReason(const std::string &report)
{
    for (const ManifestFailure &failure : MANIFEST_FAILURES)
        if (report == failure.report)
            return QObject::tr(failure.reason);
    return QString::fromStdString(report);
}
