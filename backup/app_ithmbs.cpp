#include "app_ithmbs.h"

#include <vector>

#include <QDir>

#include "common/Incident.h"
#include "ithmb/IthmbExtractor.h"
#include "backup_manage.h"
#include "despatch.h"

namespace commom {
namespace details {

namespace {
const char *const THUMBNAIL_PATH = "Media/PhotoData/Thumbnails/4031.ithmb";
// "exsit" is the text the user interface and its logs know; it stays.
const char *const NO_THUMBNAILS = "4031.ithmb not exsit";
} // namespace

app_ithmbs::app_ithmbs(std::string dir) : dir(std::move(dir)) {}

void app_ithmbs::seek(std::string)
{
    report_started(OP_ITHMB, 0);
    const std::string path = thumbnail_path();
    if (path.empty()) {
        report(OP_ITHMB, TYPE_ERROR, NO_THUMBNAILS);
        return;
    }

    quelt::ithmb::IthmbExtractor extractor;
    quelt::common::Incident incident;
    extractor.open(path, quelt::ithmb::IthmbExtractor::ITHMBCODE_4031, incident);
    if (!incident.succeeded()) {
        extractor.close();
        report(OP_ITHMB, TYPE_ERROR, incident.toString(INCIDENT_SEPARATOR));
        report(OP_ITHMB, TYPE_ERROR, QDir::currentPath().toStdString());
        return;
    }

    const uint32_t count = extractor.getBmpFileNum();
    std::vector<char> buffer(extractor.getBmpFileSize());
    for (uint32_t index = 0; index < count; ++index) {
        incident.reset();
        extract_image(extractor, index, buffer.data(), incident);
        if (incident.succeeded()) {
            const std::lock_guard<std::mutex> guard(data_lock);
            images.emplace_back(buffer.data(), static_cast<int>(buffer.size()));
        } else {
            report(OP_ITHMB, TYPE_MESSAGE, incident.toString(INCIDENT_SEPARATOR));
        }
    }
    extractor.close();
    report_finished(OP_ITHMB, 0);
}

void app_ithmbs::extract_image(quelt::ithmb::IthmbExtractor &extractor, uint32_t index, char *out,
                               quelt::common::Incident &incident)
{
    extractor.extractBmpFileContent(index, out, incident);
}

// The last 4031 file of the map names the path, even when it is not stored.
std::string app_ithmbs::thumbnail_path() const
{
    std::string path;
    for (const auto &file : file_map) {
        if (file.second == THUMBNAIL_PATH)
            path = backup_manage::get_file_path(dir, file.first, false);
    }
    return path;
}

} // namespace details
} // namespace commom
