#include "ImsWireFraming.h"

#include "common/CommonFacility.h"
#include "ImsBackupSupport.h"

#include <algorithm>
#include <vector>

namespace quelt {
namespace ims {
namespace wire {

using backuper::fail;
using backuper::mb2Text;
using common::CommonFacility;
using common::Incident;

std::string blockHeader(uint32_t length, uint8_t code)
{
    const uint32_t bigEndian = CommonFacility::hToBe32(length);
    std::string bytes(reinterpret_cast<const char *>(&bigEndian), LENGTH_BYTES);
    bytes += static_cast<char>(code);
    return bytes;
}

bool sendRaw(mobilebackup2_client_t client, const void *data, uint32_t length, const char *shortText,
             const char *function, uint32_t line, Incident &incident)
{
    uint32_t sent = 0;
    mobilebackup2_error_t result = mobilebackup2_send_raw(client, static_cast<const char *>(data), length, &sent);
    if (result != MOBILEBACKUP2_E_SUCCESS) {
        fail(incident, function, line, mb2Text(result));
        return false;
    }
    if (sent < length) {
        fail(incident, function, line, shortText);
        return false;
    }
    return true;
}

bool receiveSome(mobilebackup2_client_t client, char *buffer, uint32_t length, uint32_t &count,
                 const char *function, Incident &incident)
{
    count = 0;
    mobilebackup2_error_t result = mobilebackup2_receive_raw(client, buffer, length, &count);
    if (result != MOBILEBACKUP2_E_SUCCESS) {
        fail(incident, function, __LINE__, mb2Text(result));
        return false;
    }
    return true;
}

void receiveDataLengthAndCodeFromDevice(mobilebackup2_client_t client, HeaderPosition position, uint32_t &length,
                                        uint8_t &code, uint8_t &lastCode, Incident &incident)
{
    const char *function = "receiveDataLengthAndCodeFromDevice";
    length = 0;
    uint32_t count = 0;
    if (!receiveSome(client, reinterpret_cast<char *>(&length), LENGTH_BYTES, count, function, incident))
        return;
    if (count != LENGTH_BYTES) {
        fail(incident, function, __LINE__, "receive dataLength error, receivedBytes[" + std::to_string(count) +
                                               "] is not 4");
        return;
    }
    length = CommonFacility::be32ToH(length);
    if (position == HeaderPosition::AFTER_DATA && length == 0)
        return;
    lastCode = code;
    code = 0;
    if (!receiveSome(client, reinterpret_cast<char *>(&code), CODE_BYTES, count, function, incident))
        return;
    if (count != CODE_BYTES) {
        fail(incident, function, __LINE__, "receive code error, receivedBytes[" + std::to_string(count) +
                                               "] is not 1");
        return;
    }
    incident.reset();
}

void receiveBlockDataFromDevice(mobilebackup2_client_t client, uint32_t length, FILE *file, Incident &incident)
{
    const char *function = "receiveBlockDataFromDevice";
    std::vector<char> buffer(std::min(length, CHUNK));
    uint32_t done = 0;
    while (done < length) {
        uint32_t count = 0;
        const uint32_t wanted = std::min(length - done, CHUNK);
        if (!receiveSome(client, buffer.data(), wanted, count, function, incident))
            return;
        if (count == 0) {
            fail(incident, function, __LINE__, "receive data error, realReceivedBytes[" + std::to_string(count) + "]");
            return;
        }
        if (file != nullptr)
            std::fwrite(buffer.data(), 1, count, file);
        done += count;
    }
}

} // namespace wire
} // namespace ims
} // namespace quelt
