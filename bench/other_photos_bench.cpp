// Times the search for other apps' pictures in a generated backup of 5,000
// small pictures: first every candidate decoded in full on one thread, then a
// whole scan of the backup, whose last step is that search.
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include <QBuffer>
#include <QImage>

#include "BackupBuilder.h"
#include "ReportRecorder.h"
#include "TempDir.h"
#include "backup.h"
#include "backup_manage.h"

namespace {

using Clock = std::chrono::steady_clock;
using commom::details::backup;
using commom::details::backup_manage;

const int PICTURES = 5000;

std::string encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main()
{
    testsupport::TempDir dir;
    testsupport::BackupBuilder builder(dir.path());
    QImage image(320, 240, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    }
    const std::string jpeg = encoded(image, "JPEG");
    const std::string png = encoded(image, "PNG");
    for (int i = 0; i < PICTURES; ++i) {
        const bool isPng = i % 5 == 0;
        builder.file("AppDomain-com.example.app" + std::to_string(i % 40),
                     "Library/Caches/picture" + std::to_string(i) + (isPng ? ".png" : ".jpg"), isPng ? png : jpeg);
    }
    builder.writeManifestDb();

    const auto start = Clock::now();
    size_t loaded = 0;
    for (const auto &entry : builder.entries()) {
        const std::string path = backup_manage::get_file_path(dir.path(), entry.fileID, false);
        loaded += !path.empty() && !QImage(QString::fromStdString(path)).isNull();
    }
    const double before = secondsSince(start);

    testsupport::ReportRecorder recorder;
    const auto catalogue = commom::utils::singleton<backup_manage>::instance_ptr();
    catalogue->channel().set_notify_callback(recorder.callback());
    const auto b = std::make_shared<backup>(dir.path());
    const auto scanStart = Clock::now();
    b->seek(commom::details::APP_ALL, "");
    recorder.waitForScanFinished(std::chrono::seconds(3600));
    const double after = secondsSince(scanStart);

    std::map<std::string, std::string> found;
    b->list_all_otherphotos(found);
    std::printf("%d pictures (320x240, 4 in 5 JPEG)\n", PICTURES);
    std::printf("before: one thread, full decode: %.2f s, %zu pictures\n", before, loaded);
    std::printf("after:  whole scan:              %.2f s, %zu pictures\n", after, found.size());
    return found.size() == loaded ? 0 : 1;
}
