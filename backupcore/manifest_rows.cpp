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

} // namespace details
} // namespace commom
