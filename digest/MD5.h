#ifndef LOOMFIX_BACKUP_MD5_H
#define LOOMFIX_BACKUP_MD5_H

#include <cstdint>
#include <string>

// MD5 message digest with the interface of RFC 1321.
struct MD5Context {
    uint32_t state[4];
    uint32_t count[2];
    unsigned char buffer[64];
};

void MD5Init(MD5Context *context);
void MD5Update(MD5Context *context, const unsigned char *input, uint32_t inputLen);
// Writes the 16-byte digest and wipes the context.
void MD5Final(unsigned char digest[16], MD5Context *context);

// The 32 lower-case hexadecimal digits of the MD5 of the bytes of text.
std::string md5Hex(const std::string &text);

#endif
