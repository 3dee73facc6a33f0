#ifndef QUELT_COMMON_FILESYSTEMFACILITY_H
#define QUELT_COMMON_FILESYSTEMFACILITY_H

#include <cstdint>
#include <string>

namespace quelt {
namespace common {

class Incident;

// File-system operations over the POSIX calls; every failure is reported in
// the Incident with code -1 and the system's error text.
class FileSystemFacility {
public:
    static constexpr int16_t FSFLAG_FILE = 1;
    static constexpr int16_t FSFLAG_DIRECTORY = 2;
    static constexpr int16_t FSFLAG_ANY = 3;
    static constexpr char PATH_SEPARATOR = '/';

    static void createDirectory(const std::string &path, Incident &incident);
    static void createDirectoryRecursively(const std::string &path, Incident &incident);
    // True when the path (links followed) is of one of the wanted kinds; the
    // found kind is set to 1, 2 or 0, and left as it was for a missing path.
    static bool exists(const std::string &path, int16_t wantedKinds, int16_t &foundKind);
    static void copyPathRecursively(const std::string &source, const std::string &destination,
                                    Incident &incident);
    static void movePath(const std::string &source, const std::string &destination, Incident &incident);
    static void deleteFile(const std::string &path, Incident &incident);
    static void removePathRecursively(const std::string &path, Incident &incident);
    static void makePathNotExists(const std::string &path, Incident &incident);
    static std::string getCurrentDirectory(Incident &incident);
    // Leaves the incident untouched on success.
    static uint64_t getFreeSpaceInDirectory(const std::string &path, Incident &incident);
    static uint64_t getFileSize(const std::string &path, Incident &incident);
    // The whole content of a regular file (links followed) of at most
    // maxBytes; false for a missing file, anything that is not a regular
    // file (a FIFO is never waited on) and a larger file.
    static bool readSmallFile(const std::string &path, size_t maxBytes, std::string &bytes);

private:
    static void _copyDirectoryRecursively(const std::string &source, const std::string &destination,
                                          Incident &incident);
};

} // namespace common
} // namespace quelt

#endif
