// Reading a dense Manifest.mbdb: tiny records, as many as fill the size asked
// for, then the messages database the SMS reader takes. The records are those
// of a phone's other apps (their caches and preferences, of domains no reader
// takes) or, given a kind, records a reader or the other-photo search keeps:
// the camera roll's photos, WeChat's pictures or the notes' attachments.
// Times the backup's reader discovery over it and prints the process's peak
// resident memory. The manifest is generated once per kind and size and kept
// in the build folder; run each as a process of its own, so that its peak is
// its own.
//
//   mbdb_bench [camera|wechat|notes] [MiB]     other apps' records and
//                                              64 MiB when not given
#include <sys/resource.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

#include "backup.h"
#include "backup_domains.h"

namespace {

using Clock = std::chrono::steady_clock;
using commom::details::backup;
using commom::details::APP_MESSAGE;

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

// A folder name of 32 hexadecimal digits, as WeChat names its accounts' and
// chats' folders.
std::string hex_name(uint64_t seed)
{
    const char *const DIGITS = "0123456789abcdef";
    const size_t LENGTH = 32;
    std::string name;
    for (uint64_t x = seed * 0x9E3779B97F4A7C15ULL + 1; name.size() < LENGTH; x = x * 6364136223846793005ULL + 1)
        name += DIGITS[x >> 60];
    return name;
}

// The domain and path of the record of a serial number, of one kind.
using record_name = std::pair<std::string, std::string>;
using record_kind = record_name (*)(uint64_t serial);

record_name other_app_file(uint64_t serial)
{
    return {"AppDomain-com.example.app" + std::to_string(serial % APPS),
            "Library/Caches/" + std::to_string(serial / FILES_PER_FOLDER) + "/" + std::to_string(serial) + ".dat"};
}

record_name camera_roll_photo(uint64_t serial)
{
    return {commom::details::DOMAIN_CAMERA_ROLL, "Media/DCIM/100APPLE/IMG_" + std::to_string(serial) + ".JPG"};
}

record_name wechat_picture(uint64_t serial)
{
    const int CHATS = 200;
    return {commom::details::DOMAIN_WCHAT, "Documents/" + hex_name(0) + "/Img/" + hex_name(1 + serial % CHATS) +
                                               "/" + std::to_string(serial) + ".pic"};
}

record_name notes_attachment(uint64_t serial)
{
    return {commom::details::DOMAIN_NOTES, "Accounts/" + hex_name(0) + "/Media/" + hex_name(1 + serial) +
                                               "/IMG_" + std::to_string(serial) + ".jpeg"};
}

void generate(const std::string &path, uint64_t bytes, record_kind kind)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(MBDB_HEADER, sizeof MBDB_HEADER);
    uint64_t written = sizeof MBDB_HEADER;
    for (uint64_t serial = 0; written < bytes; ++serial) {
        const record_name name = kind(serial);
        const std::string bytesOfRecord = record(name.first, name.second, serial);
        out << bytesOfRecord;
        written += bytesOfRecord.size();
    }
    out << record(SMS_DOMAIN, SMS_PATH, 0);
}

struct named_kind {
    const char *name;
    record_kind kind;
};

const named_kind KINDS[] = {
    {"other", &other_app_file},
    {"camera", &camera_roll_photo},
    {"wechat", &wechat_picture},
    {"notes", &notes_attachment},
};

const named_kind *find_kind(const std::string &name)
{
    for (const named_kind &kind : KINDS) {
        if (name == kind.name)
            return &kind;
    }
    return nullptr;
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
    int arg = 1;
    const named_kind *kind = &KINDS[0];
    if (arg < argc && !std::isdigit(static_cast<unsigned char>(argv[arg][0])))
        kind = find_kind(argv[arg++]);
    const unsigned mib = arg < argc ? unsigned(std::strtoul(argv[arg++], nullptr, 10)) : DEFAULT_MIB;
    if (!kind || mib == 0 || arg < argc) {
        std::fprintf(stderr, "usage: %s [camera|wechat|notes] [MiB]\n", argv[0]);
        return 2;
    }
    const std::string suffix = kind == &KINDS[0] ? "" : std::string("-") + kind->name;
    const std::filesystem::path folder =
        std::filesystem::path(LOOMFIX_BENCH_CACHE) / ("mbdb-" + std::to_string(mib) + "MiB" + suffix);
    const std::filesystem::path manifest = folder / "Manifest.mbdb";
    if (!std::filesystem::exists(manifest)) {
        std::filesystem::create_directories(folder);
        generate(manifest.string(), mib * MIB, kind->kind);
    }

    const auto start = Clock::now();
    const auto b = std::make_shared<backup>(folder.string());
    b->init_app();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    size_t kept = 0;
    for (const auto &domain : b->file_records)
        kept += domain.second.size();
    std::printf("Manifest.mbdb of %u MiB (%s): discovery %.2f s, %zu records kept, %zu readers, peak %.1f MB\n", mib,
                kind->name, seconds, kept, b->apps.size(), peak_mb());
    // The last record, the messages database, was read.
    return !b->apps.empty() && backup::get_app_type(b->apps.front()) == APP_MESSAGE ? 0 : 1;
}
