#include "manifest_rows.h"

#include <algorithm>
#include <cassert>

#include "SHA1.h"
#include "report_channel.h"

namespace commom {
namespace details {

std::string choose_file_row(const std::string &dir, const std::string &domain, const std::string &path,
                            const std::vector<std::string> &fileIds, const payload_test &readable)
{
    assert(!fileIds.empty());
    if (fileIds.size() == 1)
        return fileIds.front();
    const auto stored = [&dir](const std::string &fileId) { return report_channel::get_file_path(dir, fileId, false); };
    const auto reads = [&stored, &readable](const std::string &fileId) {
        const std::string file = stored(fileId);
        return !file.empty() && readable(file);
    };
    SHA1 digest;
    digest.update(domain + "-" + path);
    const std::string named = digest.final();
    const bool listsNamed = std::find(fileIds.begin(), fileIds.end(), named) != fileIds.end();
    if (listsNamed && reads(named))
        return named;
    for (const std::string &fileId : fileIds) {
        if (fileId != named && reads(fileId))
            return fileId;
    }
    if (listsNamed)
        return named;
    const auto first = std::find_if(fileIds.begin(), fileIds.end(),
                                    [&stored](const std::string &fileId) { return !stored(fileId).empty(); });
    return first == fileIds.end() ? fileIds.front() : *first;
}

database_rows choose_database(const std::string &dir, const std::string &domain, const std::string &path,
                              const std::vector<std::string> &dbRows, const std::vector<std::string> &logRows,
                              const database_test &readable)
{
    const std::string logPath = path + LOG_SUFFIX;
    database_rows rows;
    if (!logRows.empty())
        rows.log = choose_file_row(dir, domain, logPath, logRows, [](const std::string &) { return true; });
    const std::string log = stored_files(dir, rows).wal_path;
    rows.database = choose_file_row(dir, domain, path, dbRows, [&readable, &log](const std::string &stored) {
        return readable({stored, log});
    });
    return rows;
}

stored_database stored_files(const std::string &dir, const database_rows &rows)
{
    return {report_channel::get_file_path(dir, rows.database, false),
            report_channel::get_file_path(dir, rows.log, false)};
}

std::vector<std::string> rows_at(const std::map<std::string, std::string> &fileMap, const std::string &path)
{
    std::vector<std::string> rows;
    for (const auto &file : fileMap) {
        if (file.second == path)
            rows.push_back(file.first);
    }
    return rows;
}

} // namespace details
} // namespace commom
