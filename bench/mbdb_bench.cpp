// Reading a dense Manifest.mbdb: the tiny records of a phone's other apps
// (their caches and preferences, of domains no reader takes), as many as fill
// the size asked for, then the messages database the SMS reader takes. Times
// the backup's reader discovery over it and prints the process's peak
// resident memory. The manifest is generated once per size and kept in the
// build folder; run each size as a process of its own, so that its peak is
// its own.
//
//   mbdb_bench [MiB]     64 MiB when no size is given
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "backup.h"

namespace {

using Clock = std::chrono::steady_clock;
using commom::details::backup;

const unsigned DEFAULT_MIB = 64;
const uint64_t MIB = 1 << 20;
const int APPS = 400;
const int FILES_PER_FOLDER = 100;
const size_t HASH_BYTES = 20;
const size_t FIXED_BYTES = 40;
const char MBDB_HEADER[] = {'m', 'b', 'd', 'b', 5, 0};
const char *const ABSENT = "\xff\xff";
const std::string SMS_DOMAIN = "HomeDomain";
const std::string SMS_PATH = "Library/SMS/sms.db";

std::string field(const std::string &bytes)
{
    return std::string{char(bytes.size() >> 8), char(bytes.size() & 0xff)} + bytes;
}

// A big-endian number of width bytes.
std::string number(uint64_t value, size_t width)
{
    std::string bytes(width, '\0');
    for (size_t i = 0; i < width; ++i)
        bytes[width - 1 - i] = char((value >> (8 * i)) & 0xff);
    return bytes;
}

// One record as a phone's backup holds it: domain, path, no link target, a
// SHA-1 of the content, no encryption key, the fixed part (mode, inode, owner,
// group, three times, size, flag) and no property.
std::string record(const std::string &domain, const std::string &path, uint64_t serial)
{
    const uint32_t MODE_FILE = 0100644;
    const uint32_t MOBILE_USER = 501;
    const uint32_t TIME = 1600000000;
    const uint8_t FLAG = 4;
    std::string hash;
    for (uint64_t x = serial * 0x9E3779B97F4A7C15ULL; hash.size() < HASH_BYTES; x = x * 6364136223846793005ULL + 1)
        hash += char(x >> 56);
    std::string fixed = number(MODE_FILE, 2) + number(serial, 8) + number(MOBILE_USER, 4) + number(MOBILE_USER, 4) +
                        number(TIME, 4) + number(TIME, 4) + number(TIME, 4) + number(serial % 100000, 8) +
                        number(FLAG, 1) + number(0, 1);
    return field(domain) + field(path) + ABSENT + field(hash) + ABSENT + fixed;
}

void generate(const std::string &path, uint64_t bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(MBDB_HEADER, sizeof MBDB_HEADER);
    uint64_t written = sizeof MBDB_HEADER;
    for (uint64_t serial = 0; written < bytes; ++serial) {
        const uint64_t app = serial % APPS;
        const std::string domain = "AppDomain-com.example.app" + std::to_string(app);
        const std::string file = "Library/Caches/" + std::to_string(serial / FILES_PER_FOLDER) + "/" +
                                 std::to_string(serial) + ".dat";
        const std::string bytesOfRecord = record(domain, file, serial);
        out << bytesOfRecord;
        written += bytesOfRecord.size();
    }
    out << record(SMS_DOMAIN, SMS_PATH, 0);
}

// The peak resident memory of this process so far, in MB.
double peak_mb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

} // namespace

int main(int argc, char **argv)
{
    const unsigned mib = argc > 1 ? unsigned(std::strtoul(argv[1], nullptr, 10)) : DEFAULT_MIB;
    if (mib == 0) {
        std::fprintf(stderr, "usage: %s [MiB]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder =
        std::filesystem::path(LOOMFIX_BENCH_CACHE) / ("mbdb-" + std::to_string(mib) + "MiB");
    const std::filesystem::path manifest = folder / "Manifest.mbdb";
    if (!std::filesystem::exists(manifest)) {
        std::filesystem::create_directories(folder);
        generate(manifest.string(), mib * MIB);
    }

    const auto start = Clock::now();
    const auto b = std::make_shared<backup>(folder.string());
    b->init_app();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    size_t kept = 0;
    for (const auto &domain : b->file_records)
        kept += domain.second.size();
    std::printf("Manifest.mbdb of %u MiB: discovery %.2f s, %zu records kept, %zu readers, peak %.1f MB\n", mib,
                seconds, kept, b->apps.size(), peak_mb());
    return b->apps.size() == 1 ? 0 : 1;
}
