// The search for other photos that ends a scan: pictures of the backup
// outside the chat apps' domains, decoded on a pool of threads.
#include "backup.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

#include <QFile>
#include <QImage>
#include <QImageReader>

#include "sqlite/SqliteConnection.h"
#include "common/StringFacility.h"
#include "backup_files.h"
#include "backup_manage.h"
#include "despatch.h"

namespace commom {
namespace details {

using quelt::common::Incident;
using quelt::common::StringFacility;
using quelt::sqlite::baseapi::SqliteConnection;
using namespace backup_files;

namespace {

const char *const FOLDER_LIBRARY_THUMBNAILS = "Media/PhotoData/Thumbnails/";
// The photo library's own thumbnails are small copies of its photos, not
// other pictures.
const char *const SQL_OTHER_PHOTOS =
    "SELECT fileID, relativePath FROM Files WHERE domain!='AppDomain-com.tencent.mqq' and "
    "domain!='AppDomain-com.tencent.xin'                and (relativePath LIKE '%.jpg' OR relativePath LIKE "
    "'%.png' OR relativePath LIKE '%.bmp' OR relativePath LIKE '%.gif') and not (domain='CameraRollDomain' and "
    "relativePath LIKE 'Media/PhotoData/Thumbnails/%')";

// Whether the file decodes as a picture, the format taken from its content.
// A JPEG is decoded at an eighth of its size: the whole compressed stream is
// still read, so a damaged picture fails as it would at full size.
bool loads_as_image(const std::string &path)
{
    QImageReader reader(QFile::decodeName(path.c_str()));
    reader.setDecideFormatFromContent(true);
    if (reader.format() == "jpeg") {
        const QSize size = reader.size();
        if (size.isValid())
            reader.setScaledSize(QSize((size.width() + 7) / 8, (size.height() + 7) / 8));
    }
    return !reader.read().isNull();
}

} // namespace

void backup::get_other_photo_impl(double start, double width)
{
    report(OP_OTHER_PHOTO, TYPE_STARTED, "", start);
    std::vector<std::pair<std::string, std::string>> candidates;
    {
        std::lock_guard<std::mutex> guard(discovery_lock);
        init_app_locked();
        if (path_exists(dir + "/Manifest.db")) {
            if (!get_other_photo_from_db())
                return;
        } else {
            get_other_photo_from_mbdb();
        }
        candidates.assign(photo_candidates.begin(), photo_candidates.end());
    }
    if (!candidates.empty()) {
        {
            const std::lock_guard<std::mutex> guard(results_lock);
            other_photos.clear();
        }
        if (!load_other_photos(candidates))
            return;
    }
    report(OP_OTHER_PHOTO, TYPE_FINISHED, "", start + width);
}

bool backup::get_other_photo_from_db()
{
    Incident incident;
    const auto manifest = SqliteConnection::openReadOnly(dir + "/Manifest.db", incident);
    if (!manifest) {
        report(OP_OTHER_PHOTO, TYPE_ERROR, "Manifest.db open fail", 0);
        return false;
    }
    file_list files;
    const bool read = query_files(manifest.get(), SQL_OTHER_PHOTOS, files);
    if (read)
        photo_candidates.insert(files.begin(), files.end());
    else
        report(OP_OTHER_PHOTO, TYPE_ERROR, "get other photo file map fail", 0);
    return read;
}

void backup::get_other_photo_from_mbdb()
{
    for (const auto &domain : file_records) {
        if (domain.first == DOMAIN_MQQ || domain.first == DOMAIN_WCHAT)
            continue;
        const bool cameraRoll = domain.first == DOMAIN_CAMERA_ROLL;
        for (const auto &record : domain.second) {
            if (cameraRoll && StringFacility::startsWith(record.path, FOLDER_LIBRARY_THUMBNAILS, true))
                continue;
            for (const char *suffix : {".JPG", ".PNG", ".GIF", ".JPEG"}) {
                if (StringFacility::endsWith(record.path, suffix, true)) {
                    photo_candidates.emplace(record.file_id, record.path);
                    break;
                }
            }
        }
    }
}

// Decodes the candidates on a pool of threads; false when the application
// began to quit meanwhile.
bool backup::load_other_photos(const std::vector<std::pair<std::string, std::string>> &candidates)
{
    const auto channel = utils::singleton<report_channel>::instance_ptr();
    std::atomic<size_t> next{0};
    std::atomic<bool> stopped{false};
    const auto work = [&] {
        for (size_t i; (i = next++) < candidates.size();) {
            if (channel->exiting()) {
                stopped = true;
                return;
            }
            const std::string path = backup_manage::get_file_path(dir, candidates[i].first, false);
            if (!path.empty() && loads_as_image(path)) {
                const std::lock_guard<std::mutex> guard(results_lock);
                other_photos[candidates[i].first] = path;
            }
        }
    };
    const size_t threads = std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()), candidates.size());
    std::vector<std::thread> pool;
    for (size_t i = 0; i < threads; ++i) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error &) {
            if (pool.empty())
                throw;
            break;
        }
    }
    for (auto &thread : pool)
        thread.join();
    return !stopped;
}

} // namespace details
} // namespace commom
