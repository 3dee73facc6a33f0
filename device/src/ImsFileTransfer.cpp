// The file transfer of the device backuper: the files the device asks for
// (download) and the files it sends (upload), over the raw framing.
#include "ImsDeviceBackuper.h"

#include "common/CommonFacility.h"
#include "common/FileSystemFacility.h"
#include "ImsBackupSupport.h"
#include "ImsHandles.h"
#include "ImsWireFraming.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace quelt {
namespace ims {

using namespace backuper;
using namespace wire;
using common::CommonFacility;
using common::FileSystemFacility;
using common::Incident;

namespace {

// A file name the device sends is shorter than this.
const uint32_t NAME_LIMIT = 1024;
// The text of a local error sent in a block is cut to this length.
const size_t LOCAL_ERROR_TEXT_LIMIT = 250;
// The device-link error codes of a file that is missing or exists already;
// any other error is its negated errno.
const int64_t DL_FILE_NOT_FOUND = -6;
const int64_t DL_FILE_EXISTS = -7;
// The status of a download answer that carries the error dictionary.
const int STATUS_MULTI = -13;
// The item of an upload instruction that holds the total size of its files.
const uint32_t UPLOAD_TOTAL = 3;
// Between two tries of a receive that got nothing.
const uint32_t RETRY_PAUSE_MS = 2000;

// Ends one file of a download: the success block, or the error block with
// the error entered into the error dictionary (made when there is none).
void postSendingFileToDevice(mobilebackup2_client_t client, const std::string &devicePath, int errorNumber,
                             plist_t *errors, common::Logger *log, Incident &incident)
{
    const char *function = "postSendingFileToDevice";
    if (errorNumber == 0) {
        const std::string trailer = blockHeader(CODE_BYTES, CODE_SUCCESS);
        uint32_t sent = 0;
        mobilebackup2_error_t result = mobilebackup2_send_raw(client, trailer.data(), HEADER_BYTES, &sent);
        if (log != nullptr && result != MOBILEBACKUP2_E_SUCCESS)
            log->writeln(SOURCE, function, __LINE__,
                         "--ERROR: PostSendingFileToDevice send length & code: " + mb2Text(result));
        else if (log != nullptr && sent != HEADER_BYTES)
            log->writeln(SOURCE, function, __LINE__,
                         "--ERROR: PostSendingFileToDevice send length & code: sentBytes[" + std::to_string(sent) +
                             "] != 5");
        incident.reset();
        return;
    }
    const std::string fullText = std::strerror(errorNumber);
    const std::string text = fullText.substr(0, LOCAL_ERROR_TEXT_LIMIT);
    if (*errors == nullptr)
        *errors = plist_new_dict();
    const int64_t code = errorNumber == ENOENT ? DL_FILE_NOT_FOUND : errorNumber == EEXIST ? DL_FILE_EXISTS
                                                                                           : -errorNumber;
    plist_t record = plist_new_dict();
    plist_dict_set_item(record, "DLFileErrorString", plist_new_string(fullText.c_str()));
    plist_dict_set_item(record, "DLFileErrorCode", plist_new_uint(static_cast<uint64_t>(code)));
    plist_dict_set_item(*errors, devicePath.c_str(), record);

    const std::string trailer = blockHeader(static_cast<uint32_t>(text.size() + CODE_BYTES), CODE_ERROR_LOCAL) + text;
    uint32_t sent = 0;
    mobilebackup2_error_t result =
        mobilebackup2_send_raw(client, trailer.data(), static_cast<uint32_t>(trailer.size()), &sent);
    // A plain line without the source position, unlike its neighbours: the
    // log has always had it so.
    if (log != nullptr && result != MOBILEBACKUP2_E_SUCCESS)
        log->writeln("--ERROR: PostSendingFileToDevice send error message & code: " + mb2Text(result));
    else if (log != nullptr && sent != trailer.size())
        log->writeln(SOURCE, function, __LINE__,
                     "--ERROR: PostSendingFileToDevice send error message: sentBytes[" + std::to_string(sent) +
                         "] != length[" + std::to_string(trailer.size()) + "]");
    fail(incident, function, __LINE__, fullText);
}

} // namespace

struct ImsDeviceBackuper::Upload {
    std::string path;
    std::string local;
    bool writable = false;
    bool complete = true;
    FileOwner file;
};

void ImsDeviceBackuper::sendFilesToDeviceByMessage(plist_t message)
{
    if (arrayItem(message, FIRST_ARGUMENT) == nullptr || root.empty())
        return;
    plist_t paths = arrayItem(message, FIRST_ARGUMENT);
    const uint32_t count = plist_get_node_type(paths) == PLIST_ARRAY ? plist_array_get_size(paths) : 0;
    plist_t errors = nullptr;
    Incident incident;
    for (uint32_t i = 0; i < count && incident.succeeded(); ++i) {
        std::string path;
        if (!stringOf(plist_array_get_item(paths, i), path) || path.empty())
            continue;
        sendFileToDevice(path.c_str(), &errors, incident);
    }
    PlistOwner errorList(errors);
    const uint32_t end = 0;
    uint32_t sent = 0;
    mobilebackup2_send_raw(backupClient, reinterpret_cast<const char *>(&end), LENGTH_BYTES, &sent);
    const char *prefix = "--ERROR: Could not send status response: ";
    if (errorList) {
        sendStatus(STATUS_MULTI, "Multi status", errorList.get(), __func__, prefix);
    } else {
        PlistOwner empty(plist_new_dict());
        sendStatus(0, nullptr, empty.get(), __func__, prefix);
    }
}

void ImsDeviceBackuper::sendFileToDevice(const char *devicePath, plist_t *errors, Incident &incident)
{
    const std::string path = devicePath;
    const uint32_t pathLength = static_cast<uint32_t>(path.size());
    const uint32_t lengthBigEndian = CommonFacility::hToBe32(pathLength);
    const std::string shortSend = mb2Text(MOBILEBACKUP2_E_MUX_ERROR);
    if (!sendRaw(backupClient, &lengthBigEndian, LENGTH_BYTES, shortSend.c_str(), __func__, __LINE__, incident)) {
        logStepResult("--Send file[" + path + "] length to device", incident);
        return;
    }
    if (!sendRaw(backupClient, path.data(), pathLength, shortSend.c_str(), __func__, __LINE__, incident)) {
        logStepResult("--Send file[" + path + "] path to device", incident);
        return;
    }
    std::string local;
    if (!localPathOf(path, local, __func__)) {
        postSendingFileToDevice(backupClient, path, EACCES, errors, log, incident);
        return;
    }
    struct stat info;
    if (stat(local.c_str(), &info) != 0) {
        postSendingFileToDevice(backupClient, path, errno, errors, log, incident);
        return;
    }
    logLine("--Sending " + path + ": " + std::to_string(info.st_size));
    if (info.st_size == 0) {
        postSendingFileToDevice(backupClient, path, 0, errors, log, incident);
        return;
    }
    FileOwner file(std::fopen(local.c_str(), "rb"));
    if (!file) {
        const int error = errno;
        logAt(__func__, __LINE__, "Error: open local file[" + path + "]: " + std::strerror(error));
        postSendingFileToDevice(backupClient, path, error, errors, log, incident);
        return;
    }
    incident.reset();
    std::vector<char> buffer(CHUNK);
    uint64_t remaining = static_cast<uint64_t>(info.st_size);
    while (remaining > 0) {
        const uint32_t chunk = static_cast<uint32_t>(std::min<uint64_t>(remaining, CHUNK));
        const std::string header = blockHeader(chunk + CODE_BYTES, CODE_FILE_DATA);
        if (!sendRaw(backupClient, header.data(), HEADER_BYTES, "Send file length fail", __func__, __LINE__,
                     incident)) {
            logStepResult("--Send file[" + path + "] length", incident);
            return;
        }
        errno = 0;
        const size_t read = std::fread(buffer.data(), 1, chunk, file.get());
        if (read < chunk) {
            const int error = errno;
            logAt(__func__, __LINE__,
                  "Error: read file[" + path + "]: readLength[" + std::to_string(read) + "] != length[" +
                      std::to_string(chunk) + "]");
            file.reset();
            postSendingFileToDevice(backupClient, path, error, errors, log, incident);
            return;
        }
        if (!sendRaw(backupClient, buffer.data(), chunk, "Send file content fail", __func__, __LINE__, incident)) {
            logStepResult("--Send file[" + path + "] content", incident);
            return;
        }
        remaining -= chunk;
    }
    file.reset();
    if (incident.succeeded())
        postSendingFileToDevice(backupClient, path, 0, errors, log, incident);
}

std::string ImsDeviceBackuper::receiveFilenameFromDevice(Incident &incident)
{
    for (;;) {
        if (isCancelled()) {
            fail(incident, __func__, __LINE__, "cancelled");
            return "";
        }
        uint32_t length = 0;
        uint32_t count = 0;
        if (!receiveSome(backupClient, reinterpret_cast<char *>(&length), LENGTH_BYTES, count, __func__, incident))
            return "";
        if (count == 0) {
            pause(RETRY_PAUSE_MS);
            continue;
        }
        if (count != LENGTH_BYTES) {
            fail(incident, __func__, __LINE__, "receive filename error, receivedBytes[" + std::to_string(count) +
                                                   "] is not 4");
            return "";
        }
        length = CommonFacility::be32ToH(length);
        if (length == 0) {
            incident.reset();
            return "";
        }
        if (length >= NAME_LIMIT) {
            // "too length" is the text the logs have always carried.
            fail(incident, __func__, __LINE__, "filename too length[" + std::to_string(length) + "]");
            return "";
        }
        char name[NAME_LIMIT] = {};
        if (!receiveSome(backupClient, name, length, count, __func__, incident))
            return "";
        if (count < length) {
            fail(incident, __func__, __LINE__,
                 "receive filename fail, filenameLength[" + std::to_string(length) + "], receivedBytes[" +
                     std::to_string(count) + "]");
            return "";
        }
        incident.reset();
        return std::string(name, strnlen(name, length));
    }
}

void ImsDeviceBackuper::receiveDeviceErrorText(uint32_t length, uint8_t lastCode, Incident &incident)
{
    // The reports name the functions of the transfer's first form, where this
    // was receiveStringFromDevice inside receiveFilesFromDeviceByMessage.
    const char *function = "receiveStringFromDevice";
    // The text is kept up to its cap; the rest is received and dropped.
    const uint32_t textLength = length - CODE_BYTES;
    const uint32_t kept = std::min(textLength, MAX_ERROR_TEXT);
    std::string text(kept, '\0');
    uint32_t done = 0;
    while (done < kept) {
        uint32_t count = 0;
        if (!receiveSome(backupClient, &text[done], kept - done, count, function, incident))
            return;
        if (count == 0)
            break;
        done += count;
    }
    text.resize(done);
    if (done == kept && textLength > kept)
        receiveBlockDataFromDevice(backupClient, textLength - kept, nullptr, incident);
    if (lastCode != CODE_FILE_DATA && incident.succeeded())
        logAt("receiveFilesFromDeviceByMessage", __LINE__,
              "--ERROR: Received an error message from device: " + std::string(text.c_str()));
}

void ImsDeviceBackuper::receiveUploadedFile(Upload &upload, uint32_t &length, uint8_t &code, uint8_t &lastCode,
                                            uint32_t &received, uint32_t total, Incident &incident)
{
    while (code == CODE_FILE_DATA && length != 0) {
        receiveBlockDataFromDevice(backupClient, length - CODE_BYTES, upload.file.get(), incident);
        if (!incident.succeeded()) {
            upload.complete = false;
            return;
        }
        received += length - CODE_BYTES;
        receiveFilesCallback(received, total);
        if (isCancelled()) {
            upload.complete = false;
            return;
        }
        receiveDataLengthAndCodeFromDevice(backupClient, HeaderPosition::AFTER_DATA, length, code, lastCode,
                                           incident);
        if (!incident.succeeded()) {
            upload.complete = false;
            return;
        }
    }
}

void ImsDeviceBackuper::finishUploadedFile(Upload &upload)
{
    bool written = upload.writable && upload.complete;
    if (upload.file) {
        const bool writeFailed = std::ferror(upload.file.get()) != 0;
        const bool closeFailed = std::fclose(upload.file.release()) != 0;
        const int error = errno;
        if (writeFailed || closeFailed) {
            logAt("receiveFilesFromDeviceByMessage", __LINE__,
                  "--ERROR: writing [" + upload.path + "] fail, " + std::strerror(error));
            written = false;
        }
    }
    if (written)
        return;
    if (upload.writable) {
        Incident ignored;
        FileSystemFacility::makePathNotExists(upload.local, ignored);
    }
    // A cancelled run ends as cancelled; its last file is not a write failure.
    if (!isCancelled())
        ++unwrittenFiles;
}

unsigned int ImsDeviceBackuper::receiveFilesFromDeviceByMessage(plist_t message)
{
    if (arrayItem(message, UPLOAD_TOTAL) == nullptr || root.empty())
        return 0;
    uint64_t total64 = 0;
    if (plist_get_node_type(arrayItem(message, UPLOAD_TOTAL)) == PLIST_UINT)
        plist_get_uint_val(arrayItem(message, UPLOAD_TOTAL), &total64);
    const uint32_t total = static_cast<uint32_t>(total64);
    uint32_t received = 0;
    unsigned int count = 0;
    uint8_t code = 0;
    uint8_t lastCode = 0;
    uint32_t length = 0;
    Incident incident;
    std::string lastLocal;
    while (!isCancelled()) {
        // Each file comes with two names: the device's own, dropped, and its
        // path in the backup.
        if (receiveFilenameFromDevice(incident).empty())
            break;
        Upload upload;
        upload.path = receiveFilenameFromDevice(incident);
        if (upload.path.empty())
            break;
        upload.writable = localPathOf(upload.path, upload.local, __func__);
        // The file a discarded hunk belongs to; a refused path names none, so
        // the previous, complete file is never taken for it.
        lastLocal = upload.writable ? upload.local : std::string();
        receiveDataLengthAndCodeFromDevice(backupClient, HeaderPosition::FIRST_OF_FILE, length, code, lastCode,
                                           incident);
        if (!incident.succeeded())
            break;
        if (code != CODE_SUCCESS && code != CODE_ERROR_REMOTE && code != CODE_FILE_DATA)
            logAt(__func__, __LINE__, "--WARNING: Received a new code: " + std::to_string(static_cast<int8_t>(code)));
        if (upload.writable) {
            Incident removal;
            FileSystemFacility::makePathNotExists(upload.local, removal);
            if (!removal.succeeded()) {
                logStepResult("--ERROR: Make Path[" + upload.path + "] Not Exists", removal);
                upload.writable = false;
            }
        }
        if (upload.writable) {
            upload.file.reset(std::fopen(upload.local.c_str(), "wb"));
            if (!upload.file) {
                logAt(__func__, __LINE__,
                      "--Error: opening [" + upload.path + "] for writing, " + std::strerror(errno));
                upload.writable = false;
            }
        }
        receiveUploadedFile(upload, length, code, lastCode, received, total, incident);
        const bool streamLost = !incident.succeeded();
        finishUploadedFile(upload);
        if (upload.writable && upload.complete)
            ++count;
        // After a failed receive the position in the stream is unknown.
        if (streamLost) {
            length = 0;
            break;
        }
        if (length == 0)
            break;
        if (code == CODE_ERROR_REMOTE) {
            receiveDeviceErrorText(length, lastCode, incident);
            length = 0;
        }
    }
    // A block whose payload was not received.
    if (length > CODE_BYTES) {
        logAt(__func__, __LINE__, "--WARNING: Discarding current data hunk.: " + std::to_string(length));
        Incident discard;
        receiveBlockDataFromDevice(backupClient, length - CODE_BYTES, nullptr, discard);
        Incident ignored;
        if (!lastLocal.empty())
            FileSystemFacility::makePathNotExists(lastLocal, ignored);
    }
    PlistOwner empty(plist_new_dict());
    sendStatus(0, nullptr, empty.get(), __func__, "--ERROR: Could not send status response: ");
    return count;
}

} // namespace ims
} // namespace quelt
