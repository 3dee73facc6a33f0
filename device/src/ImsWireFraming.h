#ifndef QUELT_IMS_IMSWIREFRAMING_H
#define QUELT_IMS_IMSWIREFRAMING_H

#include "common/Incident.h"

#include <libimobiledevice/mobilebackup2.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace quelt {
namespace ims {
namespace wire {

// The raw framing of files on the backup service connection, both ways: a
// file's name as its length (4 bytes big-endian) and its bytes, then blocks,
// each its length (4 bytes big-endian, the code byte included), a code byte
// and the payload. A length of 0 in place of a name ends the list of files.

// Block codes.
const uint8_t CODE_SUCCESS = 0x00;
const uint8_t CODE_ERROR_LOCAL = 0x06;
const uint8_t CODE_ERROR_REMOTE = 0x0B;
const uint8_t CODE_FILE_DATA = 0x0C;

const uint32_t LENGTH_BYTES = 4;
// A block's length counts its code byte.
const uint32_t CODE_BYTES = 1;
// Length and code of a block.
const uint32_t HEADER_BYTES = LENGTH_BYTES + CODE_BYTES;
// The most bytes of file content in one block, and in one receive.
const uint32_t CHUNK = 32768;

// What the next block header may be: the first block of a file always has a
// code; after a file's data blocks a length of 0 ends the list.
enum class HeaderPosition { FIRST_OF_FILE, AFTER_DATA };

// A block header: length big-endian, then the code.
std::string blockHeader(uint32_t length, uint8_t code);

// Sends the whole buffer; false and the incident filled (shortText on a short
// send) otherwise.
bool sendRaw(mobilebackup2_client_t client, const void *data, uint32_t length, const char *shortText,
             const char *function, uint32_t line, common::Incident &incident);
// Receives up to length bytes; false with the incident filled on a library
// error. Nothing received (count 0) is no failure.
bool receiveSome(mobilebackup2_client_t client, char *buffer, uint32_t length, uint32_t &count,
                 const char *function, common::Incident &incident);
// Receives a block header; code moves to lastCode first. After data, a length
// of 0 leaves the codes as they were.
void receiveDataLengthAndCodeFromDevice(mobilebackup2_client_t client, HeaderPosition position, uint32_t &length,
                                        uint8_t &code, uint8_t &lastCode, common::Incident &incident);
// Receives length bytes and writes them to the file, or drops them without one.
void receiveBlockDataFromDevice(mobilebackup2_client_t client, uint32_t length, FILE *file,
                                common::Incident &incident);

} // namespace wire
} // namespace ims
} // namespace quelt

#endif
