// The device-link message loop of the device backuper: the device's
// instructions, each answered with a status.
#include "ImsDeviceBackuper.h"

#include "common/FileSystemFacility.h"
#include "ImsBackupSupport.h"
#include "ImsHandles.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace quelt {
namespace ims {

using namespace backuper;
using common::FileSystemFacility;
using common::Incident;

namespace {

// Between two receives that got no message.
const uint32_t RETRY_PAUSE_MS = 2000;
// Width of the rules around the content of the device's final message.
const size_t CONTENT_RULE_WIDTH = 42;
// Where the overall progress stands in the instructions that carry it.
const uint32_t UPLOAD_PROGRESS_INDEX = 2;
const uint32_t PROGRESS_INDEX = 3;
// The error code of a final message that names none.
const int64_t UNKNOWN_ERROR_CODE = -1;

struct DirClose {
    void operator()(DIR *folder) const { closedir(folder); }
};
using DirOwner = std::unique_ptr<DIR, DirClose>;

struct IteratorFree {
    void operator()(plist_dict_iter iterator) const { std::free(iterator); }
};
using DictIteratorOwner = std::unique_ptr<void, IteratorFree>;

} // namespace

void ImsDeviceBackuper::extractOverallProgress(const std::string &name, plist_t message, double &progress)
{
    uint32_t index = 0;
    if (name == "DLMessageUploadFiles")
        index = UPLOAD_PROGRESS_INDEX;
    else if (name == "DLMessageDownloadFiles" || name == "DLMessageMoveFiles" || name == "DLMessageMoveItems" ||
             name == "DLMessageRemoveFiles" || name == "DLMessageRemoveItems")
        index = PROGRESS_INDEX;
    plist_t item = index != 0 ? arrayItem(message, index) : nullptr;
    if (item == nullptr)
        return;
    double value = 0;
    if (plist_get_node_type(item) == PLIST_REAL)
        plist_get_real_val(item, &value);
    if (value > 0)
        progress = value;
}

void ImsDeviceBackuper::processBackupInstructionsFromDevice(Incident &incident)
{
    static const std::pair<const char *, const char *> LOG_LINES[] = {
        {"DLMessageDownloadFiles", "-Received 'DLMessageDownloadFiles' instruction."},
        {"DLMessageUploadFiles", "-Received 'DLMessageUploadFiles' instruction."},
        {"DLMessageGetFreeDiskSpace", "-Received 'DLMessageGetFreeDiskSpace' instruction."},
        {"DLContentsOfDirectory", "-Received 'DLContentsOfDirectory' instruction."},
        {"DLMessageCreateDirectory", "-Received 'DLMessageCreateDirectory' instruction."},
        {"DLMessageMoveFiles", "-Received 'DLMessageMoveFiles' or 'DLMessageMoveItems' instruction."},
        {"DLMessageMoveItems", "-Received 'DLMessageMoveFiles' or 'DLMessageMoveItems' instruction."},
        {"DLMessageRemoveFiles", "-Received 'DLMessageRemoveFiles' or 'DLMessageRemoveItems' instruction."},
        {"DLMessageRemoveItems", "-Received 'DLMessageRemoveFiles' or 'DLMessageRemoveItems' instruction."},
        {"DLMessageCopyItem", "-Received 'DLMessageCopyItem' instruction."},
        {"DLMessageDisconnect", "-Received 'DLMessageDisconnect' instruction."},
        {"DLMessageProcessMessage", "-Received 'DLMessageProcessMessage' instruction."},
    };
    double progress = 0;
    uint32_t emptyReceives = 0;
    while (!isCancelled()) {
        plist_t received = nullptr;
        char *receivedName = nullptr;
        mobilebackup2_receive_message(backupClient, &received, &receivedName);
        PlistOwner message(received);
        const bool named = receivedName != nullptr;
        const std::string name = named ? receivedName : "";
        std::free(receivedName);
        if (!message || !named) {
            logLine("-Device is not ready yet. Going to try again in 2 seconds...");
            pause(RETRY_PAUSE_MS);
            if (emptyReceives < receiveRetries) {
                ++emptyReceives;
            } else {
                cancel();
                messageCallback("Device[" + udid + "]: receive message timeout!");
            }
            continue;
        }
        emptyReceives = 0;
        for (const auto &line : LOG_LINES) {
            if (name == line.first)
                logLine(line.second);
        }
        if (name == "DLMessageDownloadFiles") {
            extractOverallProgress(name, message.get(), progress);
            overallCallback(progress);
            sendFilesToDeviceByMessage(message.get());
        } else if (name == "DLMessageUploadFiles") {
            extractOverallProgress(name, message.get(), progress);
            receiveFilesFromDeviceByMessage(message.get());
            overallCallback(progress);
        } else if (name == "DLMessageMoveFiles" || name == "DLMessageMoveItems") {
            extractOverallProgress(name, message.get(), progress);
            overallCallback(progress);
            moveFilesByMessage(message.get());
        } else if (name == "DLMessageRemoveFiles" || name == "DLMessageRemoveItems") {
            extractOverallProgress(name, message.get(), progress);
            overallCallback(progress);
            removeFilesByMessage(message.get());
        } else if (name == "DLMessageGetFreeDiskSpace") {
            Incident freeSpace;
            answerFreeSpace(freeSpace);
            if (!freeSpace.succeeded())
                incident = freeSpace;
        } else if (name == "DLContentsOfDirectory") {
            sendDirectoryContentToDeviceByMessage(message.get(), incident);
        } else if (name == "DLMessageCreateDirectory") {
            makeDirectoryByMessage(message.get());
        } else if (name == "DLMessageCopyItem") {
            copyPathByMessage(message.get());
        } else if (name == "DLMessageProcessMessage") {
            bool succeeded = false;
            int resultCode = 0;
            processMessagesByMessage(message.get(), succeeded, resultCode);
            break;
        } else if (name == "DLMessageDisconnect") {
            break;
        }
    }
    if (isCancelled())
        logLine("-Backup be cancelled.");
}

void ImsDeviceBackuper::sendStatus(int code, const char *text, plist_t value, const char *function,
                                   const std::string &prefix)
{
    mobilebackup2_error_t result = mobilebackup2_send_status_response(backupClient, code, text, value);
    if (result != MOBILEBACKUP2_E_SUCCESS)
        logAt(function, __LINE__, prefix + mb2Text(result));
}

void ImsDeviceBackuper::answerFreeSpace(Incident &incident)
{
    const uint64_t freeSpace = FileSystemFacility::getFreeSpaceInDirectory(root, incident);
    int status = 0;
    uint64_t answer = freeSpace;
    if (incident.succeeded()) {
        if (freeSpace != 0)
            logLine("--Free space: " + std::to_string(freeSpace));
    } else {
        // "ERRPR" is the text the logs have always carried.
        logStepResult("--ERRPR: getFreeSpaceInDirectory: " + root, incident);
        status = STATUS_FAILED;
        answer = 0;
    }
    PlistOwner value(plist_new_uint(answer));
    sendStatus(status, nullptr, value.get(), "processBackupInstructionsFromDevice",
               "--ERROR: Send free space to device: ");
}

void ImsDeviceBackuper::sendDirectoryContentToDeviceByMessage(plist_t message, Incident &incident)
{
    if (arrayItem(message, FIRST_ARGUMENT) == nullptr || root.empty())
        return;
    std::string path;
    if (!stringOf(arrayItem(message, FIRST_ARGUMENT), path)) {
        fail(incident, __func__, __LINE__, "ERROR: Malformed DLContentsOfDirectory message");
        logStepResult("--Error: get path[] content", incident);
        return;
    }
    logLine("--Send [" + path + "] content.");
    std::string directory;
    if (!localPathOf(path, directory, __func__)) {
        sendStatus(STATUS_FAILED, "refused path", nullptr, __func__, "--ERROR: send status response: ");
        return;
    }
    PlistOwner entries(plist_new_dict());
    DirOwner folder(opendir(directory.c_str()));
    if (!folder) {
        logAt(__func__, __LINE__, "--ERROR: Open[" + directory + "]: " + std::strerror(errno));
    } else {
        while (dirent *entry = readdir(folder.get())) {
            const std::string name = entry->d_name;
            if (name.empty() || name == "." || name == "..")
                continue;
            struct stat info;
            if (stat((directory + "/" + name).c_str(), &info) != 0)
                continue;
            plist_t fields = plist_new_dict();
            const char *type = S_ISDIR(info.st_mode)   ? "DLFileTypeDirectory"
                               : S_ISREG(info.st_mode) ? "DLFileTypeRegular"
                                                       : "DLFileTypeUnknown";
            plist_dict_set_item(fields, "DLFileType", plist_new_string(type));
            plist_dict_set_item(fields, "DLFileSize", plist_new_uint(static_cast<uint64_t>(info.st_size)));
            plist_dict_set_item(fields, "DLFileModificationDate",
                                plist_new_date(static_cast<int32_t>(info.st_mtime - APPLE_EPOCH), 0));
            plist_dict_set_item(entries.get(), name.c_str(), fields);
        }
    }
    mobilebackup2_error_t result = mobilebackup2_send_status_response(backupClient, 0, nullptr, entries.get());
    if (result != MOBILEBACKUP2_E_SUCCESS) {
        fail(incident, __func__, __LINE__, ImsErrata::MOBILEBACKUP2, result);
        logStepResult("--ERROR: send status response", incident);
        return;
    }
    incident.reset();
}

void ImsDeviceBackuper::makeDirectoryByMessage(plist_t message)
{
    if (arrayItem(message, FIRST_ARGUMENT) == nullptr || root.empty())
        return;
    std::string path;
    if (!stringOf(arrayItem(message, FIRST_ARGUMENT), path)) {
        logAt(__func__, __LINE__, "--ERROR: Malformed DLMessageCreateDirectory message");
        return;
    }
    const char *sendError = "--ERROR: Could not send status response, error: ";
    std::string local;
    if (!localPathOf(path, local, __func__)) {
        sendStatus(STATUS_FAILED, "refused path", nullptr, __func__, sendError);
        return;
    }
    Incident incident;
    FileSystemFacility::createDirectoryRecursively(local, incident);
    if (incident.succeeded()) {
        sendStatus(0, nullptr, nullptr, __func__, sendError);
        return;
    }
    logStepResult("--Error: ", incident);
    sendStatus(STATUS_FAILED, incident.getMessage().c_str(), nullptr, __func__, sendError);
}

void ImsDeviceBackuper::moveFilesByMessage(plist_t message)
{
    plist_t moves = arrayItem(message, FIRST_ARGUMENT);
    const bool isDict = plist_get_node_type(moves) == PLIST_DICT;
    logLine("--Moving " + std::to_string(isDict ? plist_dict_get_size(moves) : 0) + " files");
    int status = 0;
    std::string errorText;
    plist_dict_iter created = nullptr;
    if (isDict)
        plist_dict_new_iter(moves, &created);
    DictIteratorOwner iterator(created);
    if (!iterator) {
        errorText = "Could not create dict iterator";
        status = STATUS_FAILED;
        logAt(__func__, __LINE__, "--ERROR: Could not create dict iterator!");
    }
    while (iterator) {
        char *key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(moves, iterator.get(), &key, &value);
        if (key == nullptr)
            break;
        const std::string source = key;
        std::free(key);
        std::string destination;
        if (!stringOf(value, destination))
            continue;
        std::string localSource;
        std::string localDestination;
        Incident incident;
        if (!localPathOf(source, localSource, __func__) || !localPathOf(destination, localDestination, __func__)) {
            fail(incident, __func__, __LINE__, "refused path");
        } else {
            FileSystemFacility::makePathNotExists(localDestination, incident);
            if (incident.succeeded())
                FileSystemFacility::movePath(localSource, localDestination, incident);
        }
        if (!incident.succeeded()) {
            logAt(__func__, __LINE__, "--ERROR: " + incident.getMessage());
            errorText = incident.getMessage();
            status = STATUS_FAILED;
            break;
        }
    }
    PlistOwner empty(plist_new_dict());
    sendStatus(status, status != 0 ? errorText.c_str() : nullptr, empty.get(), __func__, "--ERROR: ");
}

void ImsDeviceBackuper::removeFilesByMessage(plist_t message)
{
    plist_t paths = arrayItem(message, FIRST_ARGUMENT);
    const bool isArray = plist_get_node_type(paths) == PLIST_ARRAY;
    const uint32_t count = isArray ? plist_array_get_size(paths) : 0;
    logLine("--Removing " + std::to_string(count) + " files");
    int status = 0;
    std::string errorText;
    for (uint32_t i = 0; i < count; ++i) {
        std::string path;
        if (!stringOf(plist_array_get_item(paths, i), path))
            continue;
        std::string local;
        Incident incident;
        if (!localPathOf(path, local, __func__)) {
            fail(incident, __func__, __LINE__, "refused path");
        } else {
            FileSystemFacility::makePathNotExists(local, incident);
            const size_t slash = path.find('/');
            const bool quiet = slash != std::string::npos && path.substr(slash + 1) == "Manifest.mbdx";
            if (!incident.succeeded() && !quiet)
                logStepResult("--ERROR: Make path not exists[" + local + "]", incident);
        }
        if (!incident.succeeded()) {
            errorText = incident.getMessage();
            status = STATUS_FAILED;
        }
    }
    PlistOwner empty(plist_new_dict());
    sendStatus(status, status != 0 ? errorText.c_str() : nullptr, empty.get(), __func__,
               "--ERROR: Could not send status response: ");
}

void ImsDeviceBackuper::copyPathByMessage(plist_t message)
{
    std::string source;
    std::string destination;
    Incident incident;
    if (stringOf(arrayItem(message, FIRST_ARGUMENT), source) &&
        stringOf(arrayItem(message, SECOND_ARGUMENT), destination) && !source.empty() && !destination.empty()) {
        std::string localSource;
        std::string localDestination;
        if (!localPathOf(source, localSource, __func__) || !localPathOf(destination, localDestination, __func__)) {
            fail(incident, __func__, __LINE__, "refused path");
        } else {
            logLine("--Copying '" + localSource + "' to '" + localDestination + "'.");
            FileSystemFacility::copyPathRecursively(localSource, localDestination, incident);
        }
    }
    if (!incident.succeeded())
        logStepResult("--Error copy", incident);
    PlistOwner empty(plist_new_dict());
    sendStatus(incident.succeeded() ? 0 : STATUS_FAILED, incident.succeeded() ? nullptr : incident.getMessage().c_str(),
               empty.get(), __func__, "--Error: Could not send status response, error: ");
}

void ImsDeviceBackuper::processMessagesByMessage(plist_t message, bool &succeeded, int &resultCode)
{
    succeeded = false;
    resultCode = static_cast<int>(UNKNOWN_ERROR_CODE);
    plist_t content = arrayItem(message, FIRST_ARGUMENT);
    if (plist_get_node_type(content) != PLIST_DICT)
        logAt(__func__, __LINE__, "--ERROR: Unknown message received!");
    int64_t code = UNKNOWN_ERROR_CODE;
    plist_t node = plist_dict_get_item(content, "ErrorCode");
    if (plist_get_node_type(node) == PLIST_UINT) {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        code = static_cast<int64_t>(value);
        resultCode = static_cast<int>(-code);
        if (code == 0) {
            succeeded = true;
            resultCode = 0;
        }
    }
    std::string description;
    const bool described = stringOf(plist_dict_get_item(content, "ErrorDescription"), description);
    if (code != 0) {
        deviceError = "Error[" + std::to_string(code) + "]: " + (described ? description : std::string("Unknown"));
        logAt(__func__, __LINE__, "--" + deviceError);
    }
    std::string text;
    if (stringOf(plist_dict_get_item(content, "Content"), text)) {
        const std::string rule(CONTENT_RULE_WIDTH, '-');
        logLine("--Content:");
        logLine(rule);
        logLine(text);
        logLine(rule);
    }
}

} // namespace ims
} // namespace quelt
