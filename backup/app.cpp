#include "app.h"

#include <cmath>
#include <ctime>

#include "backup_manage.h"

namespace commom {
namespace details {

namespace {
const double UNIX_TIME_OF_APPLE_EPOCH = 978307200;
const double MAX_SECONDS = 253402300800.0; // 10000-01-01 00:00:00 UTC
}

void app::add_file(const std::pair<std::string, std::string> &file)
{
    file_map.insert(file);
}

void app::swap_file_map(std::map<std::string, std::string> &files)
{
    file_map.swap(files);
}

void app::reserved() {}

int app::step_count()
{
    return 1;
}

QString app::apple_time_text(double appleSeconds)
{
    const double seconds = std::fabs(appleSeconds + UNIX_TIME_OF_APPLE_EPOCH);
    char text[100] = "";
    // A stored value beyond any calendar year has no text.
    if (!(seconds < MAX_SECONDS))
        return QString();
    const time_t unixSeconds = static_cast<time_t>(seconds);
    struct tm local;
    if (localtime_r(&unixSeconds, &local))
        std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local);
    return QString::fromUtf8(text);
}

void app::report_started(uint32_t operation, int step) const
{
    utils::singleton<backup_manage>::instance_ptr()->despatch(operation, TYPE_STARTED, "", "",
                                                              progress_start + step * progress_width);
}

void app::report_finished(uint32_t operation, int step) const
{
    utils::singleton<backup_manage>::instance_ptr()->despatch(operation, TYPE_FINISHED, "", "",
                                                              progress_start + (step + 1) * progress_width);
}

void app::report(uint32_t operation, uint32_t type, const std::string &msg) const
{
    utils::singleton<backup_manage>::instance_ptr()->despatch(operation, type, msg, "", 0);
}

std::string app::first_file_path(const std::string &dir) const
{
    if (file_map.empty())
        return "";
    return backup_manage::get_file_path(dir, file_map.begin()->first, false);
}

} // namespace details
} // namespace commom
