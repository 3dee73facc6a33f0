#ifndef LOOMFIX_TESTS_FAKEBACKUPLINK_H
#define LOOMFIX_TESTS_FAKEBACKUPLINK_H

#include "FakePhone.h"

#include <plist/plist.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// The computer's answer to one instruction.
struct LinkStatus {
    bool received = false;
    int64_t code = 0;
    std::string text;            // "" for the library's empty parameter
    PlistPtr value{nullptr, plist_free};
};

// One file of a download as the computer sent it.
struct DownloadedFile {
    std::string path;
    std::string content;
    std::vector<uint32_t> blockLengths; // of the data blocks, as framed
    uint8_t trailerCode = 0xFF; // 0x00 success, 0x06 error, 0xFF missing
    std::string errorText;
};

// One file of an upload as the phone sends it.
struct UploadFile {
    std::string path;
    std::string content;
};

// The phone's end of the backup service: the device-link handshake, the
// Hello exchange, instructions with their status answers, and the raw
// framing of uploaded and downloaded files.
class FakeBackupLink {
public:
    explicit FakeBackupLink(FakeConnection &connection) : connection(connection) {}

    // Version exchange, device ready and the Hello answer (version 2.1);
    // then waits for the computer's request, whose name it returns.
    bool handshake();
    std::string awaitRequest();
    // The request's dictionary (MessageName, TargetIdentifier, Options, ...).
    plist_t request() const { return requestNode.get(); }

    // Sends [name, items...]; takes the items.
    bool instruction(const std::string &name, std::vector<plist_t> items = {});
    LinkStatus readStatus();

    // Raw bytes on the service connection.
    bool raw(const std::string &bytes);
    bool readRaw(std::string &bytes, size_t length);
    // The length-prefixed form of names and blocks.
    static std::string be32(uint32_t value);
    static std::string name(const std::string &text);
    static std::string block(uint8_t code, const std::string &payload);
    // Every file (device name = path) in blocks of at most blockSize bytes,
    // each ended by the success block, then the end of the list.
    static std::string uploadStream(const std::vector<UploadFile> &files, size_t blockSize = 32768);
    // Sends DLMessageUploadFiles with the stream and reads the answer.
    LinkStatus upload(const std::vector<UploadFile> &files, double progress, uint64_t total);
    // Reads the files of a download until the 4 zero bytes.
    bool readDownload(std::vector<DownloadedFile> &files);
    // The final message of the backup with its error code.
    bool finish(uint64_t errorCode = 0, const std::string &description = "");

private:
    FakeConnection &connection;
    PlistPtr requestNode{nullptr, plist_free};
};

// Plays the backup service on the phone: handshake, then the script on every
// Backup request. The phone records "backup request" and, once the script
// has returned, "backup script done".
void installBackupScript(FakePhone &phone, std::function<void(FakeBackupLink &)> script);

// The files of a small but real backup of the udid: Status.plist,
// Manifest.plist, Manifest.db and an sms.db with one conversation of three
// messages, the middle one deleted (its bytes stay in the file), stored
// as a backup stores them (udid + "/" + path).
std::vector<UploadFile> smallBackupFiles(const std::string &udid);
// The backup's script: free space, listing, folders, the upload, a move, a
// remove and the final message with ErrorCode 0. Statuses go to the vector.
void playSmallBackup(FakeBackupLink &link, const std::string &udid, std::vector<LinkStatus> *statuses = nullptr);

} // namespace testsupport

#endif
