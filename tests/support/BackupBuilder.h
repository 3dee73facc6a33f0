#ifndef LOOMFIX_TESTS_BACKUPBUILDER_H
#define LOOMFIX_TESTS_BACKUPBUILDER_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// Builds a synthetic iTunes-format backup folder: Info.plist, a manifest
// (Manifest.db or Manifest.mbdb) listing the files in the order they were
// added, and the stored files named by their fileID.
class BackupBuilder {
public:
    enum class Storage {
        Flat,      // folder/fileID
        TwoLevel,  // folder/ab/fileID
        Missing,   // listed in the manifest only
    };

    struct Entry {
        std::string domain;
        std::string relativePath;
        std::string fileID;
        std::string content;
        Storage storage;
        unsigned mbdbProperties = 0; // of its Manifest.mbdb record
    };

    // folder: absolute; created when missing.
    explicit BackupBuilder(std::string folder);

    enum class PlistFormat { Xml, Binary };

    // Info.plist written through libplist, beside the keys a phone's backup
    // also has (product, version, a nested Applications dictionary); an
    // empty text or no date leaves its key out; the date is seconds since
    // 2001-01-01 00:00:00 UTC. Current backup software writes the binary form.
    BackupBuilder &info(const std::string &deviceName, const std::string &serialNumber,
                        std::optional<int32_t> appleDate, PlistFormat format = PlistFormat::Xml);
    // Adds a file; stored at once unless its storage is Missing.
    BackupBuilder &file(const std::string &domain, const std::string &relativePath, const std::string &content,
                        Storage storage = Storage::Flat);
    // Adds a manifest row with a fileID of the caller's choosing, stored
    // under that name unless Missing.
    BackupBuilder &rawFile(const std::string &domain, const std::string &relativePath, const std::string &fileID,
                           const std::string &content, Storage storage = Storage::Flat);

    // Gives the file added last that many properties in Manifest.mbdb (a
    // record holds 255 at most).
    BackupBuilder &mbdbProperties(unsigned count);

    // Manifest.db: Files(fileID TEXT PRIMARY KEY, domain TEXT, relativePath
    // TEXT, flags INTEGER, file BLOB), one row per entry in order.
    void writeManifestDb() const;
    // Manifest.mbdb: the header and one record per entry in order.
    void writeManifestMbdb() const;

    const std::string &folder() const { return folder_; }
    const std::vector<Entry> &entries() const { return entries_; }
    // Absolute path where an entry's file is stored ("" when Missing).
    std::string storedPath(const Entry &entry) const;

    // SHA-1 of domain, "-" and the path, in lower-case hexadecimal.
    static std::string fileId(const std::string &domain, const std::string &relativePath);
    // One Manifest.mbdb record with empty link target, hash and key and
    // `properties` properties, the i-th named "com.apple.attribute<i>" of the
    // value "value<i>"; the bytes of the texts are taken as they are.
    static std::string mbdbRecord(const std::string &domain, const std::string &relativePath,
                                  unsigned properties = 0);
    static std::string mbdbPropertyName(unsigned index);
    static std::string mbdbPropertyValue(unsigned index);

private:
    std::string folder_;
    std::vector<Entry> entries_;
};

} // namespace testsupport

#endif
