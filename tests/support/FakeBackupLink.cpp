/*
 * Speaks the phone's half of the backup protocol over one borrowed connection, so that tests can
 * act out a backup against the computer's side. Property-list messages and raw length-prefixed
 * file bytes share that stream, so each step has to consume exactly what the peer sent before the
 * next one starts. installBackupScript registers a handler that shakes hands, reads one request
 * and passes the link to a script. playSmallBackup is such a script, fed with the files that
 * smallBackupFiles builds.
 */
#include "FakeBackupLink.h"

#include "SmsFixture.h"
#include "TempDir.h"

#include <arpa/inet.h>
#include <sqlite3.h>

#include <cstdlib>
#include <cstring>

namespace testsupport {

namespace {

// readStatus turns this placeholder back into an empty text or an unset value.
const char EMPTY_PARAMETER[] = "___EmptyParameterString___";
// The same id stands in the Manifest.db row, and its first two characters name the folder that
// playSmallBackup creates, so all three places must change together.
const char SMS_DB_ID[] = "3d0d7e5fb2ce288813306e4d4636395e047a3d28";

plist_t array(std::initializer_list<plist_t> items)
{
    plist_t node = plist_new_array();
    for (plist_t item : items)
        plist_array_append_item(node, item);
    return node;
}

// Builds a database file with the statements and returns its bytes.
std::string database(const std::string &path, const char *sql)
{
    // The path must not hold these tables yet: a failing CREATE TABLE, like any other SQL error,
    // ends the whole test process.
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK || sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        std::abort();
    sqlite3_close(db);
    return readFile(path);
}

} // namespace

bool FakeBackupLink::handshake()
{
    if (!connection.writePlist(ownPlist(array({plist_new_string("DLMessageVersionExchange"), plist_new_uint(300),
                                               plist_new_uint(0)}))
                                   .get()))
        return false;
    PlistPtr answer = ownPlist(connection.readPlist());
    if (plistString(plist_array_get_item(answer.get(), 1)) != "DLVersionsOk")
        return false;
    if (!connection.writePlist(ownPlist(array({plist_new_string("DLMessageDeviceReady")})).get()))
        return false;
    PlistPtr hello = ownPlist(connection.readPlist());
    if (plistString(plist_dict_get_item(plist_array_get_item(hello.get(), 1), "MessageName")) != "Hello")
        return false;
    plist_t response = plist_new_dict();
    plist_dict_set_item(response, "MessageName", plist_new_string("Response"));
    plist_dict_set_item(response, "ErrorCode", plist_new_uint(0));
    plist_dict_set_item(response, "ProtocolVersion", plist_new_real(2.1));
    return instruction("DLMessageProcessMessage", {response});
}

// Returns an empty name for a lost connection or another kind of message; request() then still
// gives the previous request.
std::string FakeBackupLink::awaitRequest()
{
    PlistPtr message = ownPlist(connection.readPlist());
    if (plistString(plist_array_get_item(message.get(), 0)) != "DLMessageProcessMessage")
        return "";
    // The message frees its whole tree on return, so the dictionary is copied out.
    requestNode = ownPlist(plist_copy(plist_array_get_item(message.get(), 1)));
    return plistString(plist_dict_get_item(requestNode.get(), "MessageName"));
}

// The items belong to the message once appended, so they are freed even when the write fails and
// must not be part of another tree.
bool FakeBackupLink::instruction(const std::string &name, std::vector<plist_t> items)
{
    PlistPtr message = ownPlist(plist_new_array());
    plist_array_append_item(message.get(), plist_new_string(name.c_str()));
    for (plist_t item : items)
        plist_array_append_item(message.get(), item);
    return connection.writePlist(message.get());
}

LinkStatus FakeBackupLink::readStatus()
{
    LinkStatus status;
    PlistPtr message = ownPlist(connection.readPlist());
    // received stays false, so a test can tell a missing answer from code 0.
    if (plistString(plist_array_get_item(message.get(), 0)) != "DLMessageStatusResponse")
        return status;
    status.received = true;
    uint64_t code = 0;
    plist_get_uint_val(plist_array_get_item(message.get(), 1), &code);
    // The code is read as unsigned and the cast restores the sign: 0xFFFFFFFFFFFFFFFA becomes -6.
    status.code = static_cast<int64_t>(code);
    status.text = plistString(plist_array_get_item(message.get(), 2));
    if (status.text == EMPTY_PARAMETER)
        status.text.clear();
    plist_t value = plist_array_get_item(message.get(), 3);
    // plistString gives an empty string for a dictionary, so anything but the placeholder is kept,
    // as a copy that outlives the message.
    if (value != nullptr && plistString(value) != EMPTY_PARAMETER)
        status.value = ownPlist(plist_copy(value));
    return status;
}

bool FakeBackupLink::raw(const std::string &bytes)
{
    return connection.writeAll(bytes.data(), bytes.size());
}

bool FakeBackupLink::readRaw(std::string &bytes, size_t length)
{
    bytes.assign(length, '\0');
    return length == 0 || connection.readExact(&bytes[0], length);
}

std::string FakeBackupLink::be32(uint32_t value)
{
    const uint32_t bigEndian = htonl(value);
    return std::string(reinterpret_cast<const char *>(&bigEndian), 4);
}

std::string FakeBackupLink::name(const std::string &text)
{
    return be32(static_cast<uint32_t>(text.size())) + text;
}

std::string FakeBackupLink::block(uint8_t code, const std::string &payload)
{
    // The length counts the code byte too: a payload of 3 bytes is framed as 4, an empty one as 1.
    return be32(static_cast<uint32_t>(payload.size() + 1)) + static_cast<char>(code) + payload;
}

std::string FakeBackupLink::uploadStream(const std::vector<UploadFile> &files, size_t blockSize)
{
    std::string stream;
    for (const UploadFile &file : files) {
        stream += name(file.path) + name(file.path);
        // blockSize must be above zero or the offset never moves. With 32768, a file of 70000
        // bytes goes out as 32768, 32768 and 4464; an empty file has no data block.
        for (size_t offset = 0; offset < file.content.size(); offset += blockSize)
            stream += block(0x0C, file.content.substr(offset, blockSize));
        stream += block(0x00, "");
    }
    return stream + be32(0);
}

LinkStatus FakeBackupLink::upload(const std::vector<UploadFile> &files, double progress, uint64_t total)
{
    // The stream must follow its instruction directly. If either write fails, no answer is awaited
    // and received stays false.
    if (!instruction("DLMessageUploadFiles", {plist_new_dict(), plist_new_real(progress), plist_new_uint(total)}) ||
        !raw(uploadStream(files)))
        return LinkStatus();
    return readStatus();
}

// Appends to files and, unlike uploadStream, expects a single name per file. When the stream
// breaks off, the finished files stay in the vector and the partial one is dropped.
bool FakeBackupLink::readDownload(std::vector<DownloadedFile> &files)
{
    for (;;) {
        std::string bytes;
        if (!readRaw(bytes, 4))
            return false;
        uint32_t length = 0;
        std::memcpy(&length, bytes.data(), 4);
        length = ntohl(length);
        if (length == 0)
            return true;
        DownloadedFile file;
        if (!readRaw(file.path, length))
            return false;
        for (;;) {
            // Four length bytes and the code byte, which the length includes, so length - 1 bytes
            // of payload follow.
            if (!readRaw(bytes, 5))
                return false;
            std::memcpy(&length, bytes.data(), 4);
            length = ntohl(length);
            const uint8_t code = static_cast<uint8_t>(bytes[4]);
            std::string payload;
            // A length of zero would wrap around to 4294967295 in the subtraction.
            if (length == 0 || !readRaw(payload, length - 1))
                return false;
            if (code == 0x0C) {
                file.content += payload;
                // Stored as framed, so 10 bytes of content are noted as 11.
                file.blockLengths.push_back(length);
                continue;
            }
            file.trailerCode = code;
            file.errorText = payload;
            break;
        }
        files.push_back(file);
    }
}

bool FakeBackupLink::finish(uint64_t errorCode, const std::string &description)
{
    plist_t message = plist_new_dict();
    plist_dict_set_item(message, "ErrorCode", plist_new_uint(errorCode));
    if (!description.empty())
        plist_dict_set_item(message, "ErrorDescription", plist_new_string(description.c_str()));
    return instruction("DLMessageProcessMessage", {message});
}

void installBackupScript(FakePhone &phone, std::function<void(FakeBackupLink &)> script)
{
    auto record = phone.eventRecorder();
    // The handler runs on the thread that serves the client, so whatever the script captures must
    // stay valid there. The socket is closed when the handler returns, hence the reading loop at
    // its end.
    phone.addService("com.apple.mobilebackup2", [record, script](FakeConnection &connection) {
        FakeBackupLink link(connection);
        if (!link.handshake())
            return;
        if (link.awaitRequest() == "Backup") {
            record("backup request");
            script(link);
            record("backup script done");
        }
        // Until the computer disconnects.
        while (plist_t message = connection.readPlist())
            plist_free(message);
    });
}

std::vector<UploadFile> smallBackupFiles(const std::string &udid)
{
    TempDir folder;
    SmsDbContent content;
    content.handles = {{1, "+8613800138000", "cn", "SMS", false}};
    content.messages = {
        {1, 1, "See you at the station at nine", "SMS", 568000000, 568000060, 1, 0, 1, 0, false},
        {2, 1, "This message was deleted on the phone", "SMS", 568000100, 0, 1, 1, 0, 1, true},
        {3, 1, "Thanks, on my way", "SMS", 568000200, 568000260, 1, 0, 1, 0, false},
    };
    writeSmsDb(folder.file("sms.db"), content);
    const std::string sms = readFile(folder.file("sms.db"));
    const std::string manifest = database(folder.file("Manifest.db"), R"(
        CREATE TABLE Files (fileID TEXT PRIMARY KEY, domain TEXT, relativePath TEXT, flags INTEGER, file BLOB);
        CREATE TABLE Properties (key TEXT PRIMARY KEY, value BLOB);
        INSERT INTO Files VALUES ('3d0d7e5fb2ce288813306e4d4636395e047a3d28', 'HomeDomain', 'Library/SMS/sms.db',
            1, NULL);
    )");
    plist_t status = plist_new_dict();
    plist_dict_set_item(status, "BackupState", plist_new_string("new"));
    plist_dict_set_item(status, "IsFullBackup", plist_new_bool(1));
    plist_dict_set_item(status, "SnapshotState", plist_new_string("finished"));
    plist_dict_set_item(status, "UUID", plist_new_string(udid.c_str()));
    plist_dict_set_item(status, "Version", plist_new_string("3.3"));
    plist_t manifestPlist = plist_new_dict();
    plist_dict_set_item(manifestPlist, "IsEncrypted", plist_new_bool(0));
    plist_dict_set_item(manifestPlist, "Version", plist_new_string("10.0"));
    // The database lies under the first two characters of its id, in the folder udid/3d.
    // Status.plist has a .tmp name here because playSmallBackup renames it with its move
    // instruction.
    return {
        {udid + "/" + std::string(SMS_DB_ID, 2) + "/" + SMS_DB_ID, sms},
        {udid + "/Manifest.db", manifest},
        {udid + "/Manifest.plist", plistXml(ownPlist(manifestPlist).get())},
        {udid + "/Status.plist.tmp", plistXml(ownPlist(status).get())},
    };
}

void playSmallBackup(FakeBackupLink &link, const std::string &udid, std::vector<LinkStatus> *statuses)
{
    std::vector<LinkStatus> answers;
    const std::vector<UploadFile> files = smallBackupFiles(udid);
    uint64_t total = 0;
    for (const UploadFile &file : files)
        total += file.content.size();
    auto ask = [&](const std::string &name, std::vector<plist_t> items) {
        // An instruction that can't be sent adds no entry. When all are sent, the order is free
        // space, listing, folder, upload, move, remove, so the upload is at index 3.
        if (link.instruction(name, std::move(items)))
            answers.push_back(link.readStatus());
    };
    ask("DLMessageGetFreeDiskSpace", {plist_new_string(udid.c_str())});
    ask("DLContentsOfDirectory", {plist_new_string(udid.c_str())});
    ask("DLMessageCreateDirectory", {plist_new_string((udid + "/3d").c_str())});
    answers.push_back(link.upload(files, 50.0, total));
    plist_t moves = plist_new_dict();
    // Must come after the upload, which brings the .tmp file.
    plist_dict_set_item(moves, (udid + "/Status.plist.tmp").c_str(),
                        plist_new_string((udid + "/Status.plist").c_str()));
    ask("DLMessageMoveItems", {moves, plist_new_dict(), plist_new_real(90.0)});
    ask("DLMessageRemoveItems", {array({plist_new_string((udid + "/Manifest.mbdx").c_str())}), plist_new_dict(),
                                 plist_new_real(95.0)});
    link.finish();
    // The caller's vector is replaced at the very end; under installBackupScript, a test can read
    // it after waiting for "backup script done".
    if (statuses != nullptr)
        *statuses = std::move(answers);
}

} // namespace testsupport
