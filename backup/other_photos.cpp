// The search for other photos that ends a scan: pictures of the backup
// outside the chat apps' domains, decoded on a pool of threads.
#include "backup.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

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

const int JPEG_SCALE = 8;

// Whether the file decodes as a picture, the format taken from its content.
// A JPEG is decoded at an eighth of its size: the whole compressed stream is
// still read, so a damaged picture fails as it would at full size. The size
// asked for is rounded down: rounded up, a side that is no multiple of 8 asks
// for a little more than an eighth, which the decoder gives by decoding at a
// quarter.
bool loads_as_image(const std::string &path)
{
    QImageReader reader(QFile::decodeName(path.c_str()));
    reader.setDecideFormatFromContent(true);
    if (reader.format() == "jpeg") {
        const QSize size = reader.size();
        if (size.isValid())
            reader.setScaledSize(
                QSize(std::max(1, size.width() / JPEG_SCALE), std::max(1, size.height() / JPEG_SCALE)));
    }
    return !reader.read().isNull();
}

// The pictures are decoded while the readers run, on cores they leave idle:
// the decoding threads give way to the readers' threads.
void yield_to_readers()
{
#ifdef __linux__
    const int BACKGROUND_NICENESS = 10;
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), BACKGROUND_NICENESS);
#endif
}

} // namespace

backup::other_photo_search backup::find_other_photos()
{
    other_photo_search search;
    std::vector<std::pair<std::string, std::string>> candidates;
    {
        std::lock_guard<std::mutex> guard(discovery_lock);
        init_app_locked();
        if (path_exists(dir + "/Manifest.db"))
            search.failure = get_other_photo_from_db();
        else
            get_other_photo_from_mbdb();
        candidates.assign(photo_candidates.begin(), photo_candidates.end());
    }
    search.any_candidate = !candidates.empty();
    search.stopped = !load_other_photos(candidates, search.found);
    return search;
}

void backup::get_other_photo_impl(double start, double width, other_photo_search search)
{
    report(OP_OTHER_PHOTO, TYPE_STARTED, "", start);
    // A manifest that cannot be read adds no candidate, and the search still
    // finishes: the user interface waits for its end.
    if (search.failure)
        report(OP_OTHER_PHOTO, TYPE_ERROR, *search.failure, 0);
    if (search.any_candidate) {
        const std::lock_guard<std::mutex> guard(results_lock);
        other_photos = std::move(search.found);
    }
    if (search.stopped)
        return;
    report(OP_OTHER_PHOTO, TYPE_FINISHED, "", start + width);
}

std::optional<std::string> backup::get_other_photo_from_db()
{
    Incident incident;
    const auto manifest = SqliteConnection::openReadOnly(dir + "/Manifest.db", incident);
    if (!manifest)
        return "Manifest.db open fail";
    file_list files;
    if (!query_files(manifest.get(), SQL_OTHER_PHOTOS, files))
        return "get other photo file map fail";
    photo_candidates.insert(files.begin(), files.end());
    return std::nullopt;
}

namespace backup_files {

bool is_photo_candidate(const std::string &domain, const std::string &path)
{
    if (domain == DOMAIN_MQQ || domain == DOMAIN_WCHAT)
        return false;
    if (domain == DOMAIN_CAMERA_ROLL && StringFacility::startsWith(path, FOLDER_LIBRARY_THUMBNAILS, true))
        return false;
    for (const char *suffix : {".JPG", ".PNG", ".GIF", ".JPEG"}) {
        if (StringFacility::endsWith(path, suffix, true))
            return true;
    }
    return false;
}

} // namespace backup_files

void backup::get_other_photo_from_mbdb()
{
    for (const auto &domain : file_records) {
        for (const mbdb_record_view &record : domain.second.views()) {
            if (is_photo_candidate(record.domain(), record.path()))
                photo_candidates.emplace(record.file_id(), record.path());
        }
    }
}

// Decodes the candidates on a pool of threads.
bool backup::load_other_photos(const std::vector<std::pair<std::string, std::string>> &candidates,
                               std::map<std::string, std::string> &found)
{
    std::mutex found_lock;
    const auto channel = utils::singleton<report_channel>::instance_ptr();
    std::atomic<size_t> next{0};
    std::atomic<bool> stopped{false};
    const auto work = [&] {
        yield_to_readers();
        for (size_t i; (i = next++) < candidates.size();) {
            if (channel->exiting()) {
                stopped = true;
                return;
            }
            const std::string path = backup_manage::get_file_path(dir, candidates[i].first, false);
            if (!path.empty() && loads_as_image(path)) {
                const std::lock_guard<std::mutex> guard(found_lock);
                found[candidates[i].first] = path;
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
