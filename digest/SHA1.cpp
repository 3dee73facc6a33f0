#include "SHA1.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

const size_t BLOCK_BYTES = 64;

uint32_t rol(uint32_t value, unsigned bits)
{
    return (value << bits) | (value >> (32 - bits));
}

uint32_t bigEndianWord(const unsigned char *p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

} // namespace

SHA1::SHA1()
{
    reset();
}

void SHA1::reset()
{
    digest[0] = 0x67452301;
    digest[1] = 0xefcdab89;
    digest[2] = 0x98badcfe;
    digest[3] = 0x10325476;
    digest[4] = 0xc3d2e1f0;
    buffer.clear();
    transforms = 0;
}

void SHA1::update(const std::string &s)
{
    std::istringstream is(s);
    update(is);
}

void SHA1::update(std::istream &is)
{
    char chunk[BLOCK_BYTES];
    while (true) {
        is.read(chunk, std::streamsize(BLOCK_BYTES - buffer.size()));
        buffer.append(chunk, size_t(is.gcount()));
        if (buffer.size() != BLOCK_BYTES)
            return;
        compress(reinterpret_cast<const unsigned char *>(buffer.data()));
        ++transforms;
        buffer.clear();
    }
}

std::string SHA1::final()
{
    const uint64_t totalBits = (transforms * BLOCK_BYTES + buffer.size()) * 8;
    std::string block = buffer;
    block += char(0x80);
    if (block.size() > BLOCK_BYTES - 8) {
        block.resize(BLOCK_BYTES, '\0');
        compress(reinterpret_cast<const unsigned char *>(block.data()));
        block.clear();
    }
    block.resize(BLOCK_BYTES - 8, '\0');
    for (int shift = 56; shift >= 0; shift -= 8)
        block += char((totalBits >> shift) & 0xff);
    compress(reinterpret_cast<const unsigned char *>(block.data()));

    char hex[41];
    for (int i = 0; i < 5; ++i)
        std::snprintf(hex + 8 * i, 9, "%08x", unsigned(digest[i]));
    reset();
    return std::string(hex, 40);
}

std::string SHA1::from_file(const std::string &filename)
{
    std::ifstream stream(filename, std::ios::binary);
    SHA1 checksum;
    checksum.update(stream);
    return checksum.final();
}

void SHA1::compress(const unsigned char *block)
{
    uint32_t w[80];
    for (int i = 0; i < 16; ++i)
        w[i] = bigEndianWord(block + 4 * i);
    for (int i = 16; i < 80; ++i)
        w[i] = rol(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);

    uint32_t a = digest[0], b = digest[1], c = digest[2], d = digest[3], e = digest[4];
    for (int i = 0; i < 80; ++i) {
        uint32_t f, k;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5a827999;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ed9eba1;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8f1bbcdc;
        } else {
            f = b ^ c ^ d;
            k = 0xca62c1d6;
        }
        const uint32_t t = rol(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = rol(b, 30);
        b = a;
        a = t;
    }
    digest[0] += a;
    digest[1] += b;
    digest[2] += c;
    digest[3] += d;
    digest[4] += e;
}
