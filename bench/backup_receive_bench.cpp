// Throughput of the backup's receive path: the fake phone uploads one large
// file over its unix socket and the backuper writes it into a temporary
// backup folder. Prints MB/s and the CPU time of the receiving thread.
//
//   backup_receive_bench [megabytes]   (default 500)

#include "FakeBackupLink.h"
#include "FakePhone.h"
#include "ImsDeviceBackuper.h"
#include "TempDir.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

using testsupport::FakeBackupLink;

namespace {

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Uploads one file of the given size in blocks of 32768 bytes.
void uploadLargeFile(FakeBackupLink &link, const std::string &path, uint64_t size)
{
    const std::string chunk(32768, 'x');
    const std::string block = FakeBackupLink::block(0x0C, chunk);
    link.instruction("DLMessageUploadFiles", {plist_new_dict(), plist_new_real(50), plist_new_uint(size)});
    link.raw(FakeBackupLink::name(path) + FakeBackupLink::name(path));
    for (uint64_t sent = 0; sent < size; sent += chunk.size())
        link.raw(block);
    link.raw(FakeBackupLink::block(0x00, "") + FakeBackupLink::be32(0));
    link.readStatus();
    link.finish();
}

} // namespace

int main(int argc, char **argv)
{
    const uint64_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 500;
    const uint64_t size = megabytes << 20;
    const std::string udid = "00008030-0000BE0C0000BE0C";
    testsupport::FakePhone phone(udid);
    phone.attach();
    testsupport::installBackupScript(phone,
                                     [&](FakeBackupLink &link) { uploadLargeFile(link, udid + "/large", size); });
    testsupport::TempDir root;
    quelt::ims::ImsDeviceBackuper backuper(udid, "backup", root.path());
    quelt::common::Incident incident;

    const double cpuStart = threadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    backuper.backup(incident);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = threadCpuSeconds() - cpuStart;
    if (!incident.succeeded()) {
        std::printf("backup failed: %s\n", incident.toString("; ").c_str());
        return 1;
    }
    std::printf("received %llu MB in %.2f s: %.1f MB/s; receiving thread CPU %.2f s (%.0f%% of one core)\n",
                static_cast<unsigned long long>(megabytes), seconds, static_cast<double>(megabytes) / seconds, cpu,
                100.0 * cpu / seconds);
    return 0;
}
