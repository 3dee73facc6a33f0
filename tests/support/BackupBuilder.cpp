#include "BackupBuilder.h"

#include <sys/stat.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <plist/plist.h>
#include <sqlite3.h>

#include "TempDir.h"

namespace testsupport {

namespace {

std::string mbdbText(const std::string &bytes)
{
    if (bytes.empty())
        return "\xFF\xFF";
    std::string field;
    field += char(bytes.size() >> 8);
    field += char(bytes.size() & 0xFF);
    return field + bytes;
}

void execOrFail(sqlite3 *db, const std::string &sql)
{
    char *error = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error)) << (error ? error : "") << sql;
}

} // namespace

BackupBuilder::BackupBuilder(std::string folder) : folder_(std::move(folder))
{
    QDir().mkpath(QFile::decodeName(folder_.c_str()));
}

BackupBuilder &BackupBuilder::info(const std::string &deviceName, const std::string &serialNumber,
                                   std::optional<int32_t> appleDate, PlistFormat format)
{
    plist_t dict = plist_new_dict();
    plist_t application = plist_new_dict();
    plist_dict_set_item(application, "CFBundleIdentifier", plist_new_string("com.example.app"));
    plist_dict_set_item(application, "iTunesMetadata", plist_new_data("\x00\x01metadata", 10));
    plist_t applications = plist_new_dict();
    plist_dict_set_item(applications, "com.example.app", application);
    plist_dict_set_item(dict, "Applications", applications);
    plist_dict_set_item(dict, "Product Type", plist_new_string("iPhone12,1"));
    plist_dict_set_item(dict, "Product Version", plist_new_string("17.1"));
    if (!deviceName.empty())
        plist_dict_set_item(dict, "Device Name", plist_new_string(deviceName.c_str()));
    if (appleDate)
        plist_dict_set_item(dict, "Last Backup Date", plist_new_date(*appleDate, 0));
    if (!serialNumber.empty())
        plist_dict_set_item(dict, "Serial Number", plist_new_string(serialNumber.c_str()));
    char *bytes = nullptr;
    uint32_t length = 0;
    if (format == PlistFormat::Binary) {
        plist_to_bin(dict, &bytes, &length);
        writeFile(folder_ + "/Info.plist", std::string(bytes, length));
        plist_to_bin_free(bytes);
    } else {
        plist_to_xml(dict, &bytes, &length);
        writeFile(folder_ + "/Info.plist", std::string(bytes, length));
        plist_to_xml_free(bytes);
    }
    plist_free(dict);
    return *this;
}

BackupBuilder &BackupBuilder::file(const std::string &domain, const std::string &relativePath,
                                   const std::string &content, Storage storage)
{
    return rawFile(domain, relativePath, fileId(domain, relativePath), content, storage);
}

BackupBuilder &BackupBuilder::rawFile(const std::string &domain, const std::string &relativePath,
                                      const std::string &fileID, const std::string &content, Storage storage)
{
    entries_.push_back({domain, relativePath, fileID, content, storage, 0});
    const std::string path = storedPath(entries_.back());
    if (!path.empty()) {
        ::mkdir((folder_ + "/" + fileID.substr(0, 2)).c_str(), 0755);
        writeFile(path, content);
    }
    return *this;
}

BackupBuilder &BackupBuilder::mbdbProperties(unsigned count)
{
    entries_.back().mbdbProperties = count;
    return *this;
}

std::string BackupBuilder::storedPath(const Entry &entry) const
{
    switch (entry.storage) {
    case Storage::Flat:
        return folder_ + "/" + entry.fileID;
    case Storage::TwoLevel:
        return folder_ + "/" + entry.fileID.substr(0, 2) + "/" + entry.fileID;
    case Storage::Missing:
        break;
    }
    return "";
}

void BackupBuilder::writeManifestDb() const
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open((folder_ + "/Manifest.db").c_str(), &db));
    execOrFail(db, "CREATE TABLE Files(fileID TEXT PRIMARY KEY, domain TEXT, relativePath TEXT, flags INTEGER, "
                   "file BLOB)");
    // One transaction: a large backup's manifest is written in seconds.
    execOrFail(db, "BEGIN");
    sqlite3_stmt *insert = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, "INSERT INTO Files VALUES(?, ?, ?, 1, NULL)", -1, &insert, nullptr));
    for (const Entry &entry : entries_) {
        sqlite3_bind_text(insert, 1, entry.fileID.c_str(), -1, SQLITE_TRANSIENT);
        // Every byte of the texts, a zero byte inside included.
        sqlite3_bind_text(insert, 2, entry.domain.data(), int(entry.domain.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, entry.relativePath.data(), int(entry.relativePath.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(SQLITE_DONE, sqlite3_step(insert)) << entry.fileID;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    execOrFail(db, "COMMIT");
    sqlite3_close(db);
}

void BackupBuilder::writeManifestMbdb() const
{
    std::string bytes("mbdb\x05\x00", 6);
    for (const Entry &entry : entries_)
        bytes += mbdbRecord(entry.domain, entry.relativePath, entry.mbdbProperties);
    writeFile(folder_ + "/Manifest.mbdb", bytes);
}

std::string BackupBuilder::fileId(const std::string &domain, const std::string &relativePath)
{
    const QByteArray text = QByteArray::fromStdString(domain + "-" + relativePath);
    return QCryptographicHash::hash(text, QCryptographicHash::Sha1).toHex().toStdString();
}

std::string BackupBuilder::mbdbRecord(const std::string &domain, const std::string &relativePath, unsigned properties)
{
    std::string record = mbdbText(domain) + mbdbText(relativePath) + mbdbText("") + mbdbText("") + mbdbText("");
    std::string fixed(40, '\0');
    fixed[0] = char(0x81); // mode: regular file
    fixed[1] = char(0xA4);
    fixed[38] = 4;
    fixed[39] = char(properties);
    record += fixed;
    for (unsigned i = 0; i < properties; ++i)
        record += mbdbText(mbdbPropertyName(i)) + mbdbText(mbdbPropertyValue(i));
    return record;
}

std::string BackupBuilder::mbdbPropertyName(unsigned index)
{
    return "com.apple.attribute" + std::to_string(index);
}

std::string BackupBuilder::mbdbPropertyValue(unsigned index)
{
    return "value" + std::to_string(index);
}

} // namespace testsupport
