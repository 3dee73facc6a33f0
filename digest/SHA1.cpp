#include "SHA1.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>

namespace {

// The message ends with this byte, then zeros and its length in bits.
const unsigned char END_MARK = 0x80;
const size_t LENGTH_BYTES = 8;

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
    buffered = 0;
    transforms = 0;
}

void SHA1::update(const std::string &s)
{
    absorb(s.data(), s.size());
}

void SHA1::update(std::istream &is)
{
    char chunk[BLOCK_BYTES];
    while (is.read(chunk, std::streamsize(sizeof chunk)) || is.gcount() > 0)
        absorb(chunk, size_t(is.gcount()));
}

void SHA1::absorb(const char *bytes, size_t size)
{
    while (size > 0) {
        const size_t taken = std::min(size, BLOCK_BYTES - buffered);
        std::memcpy(block + buffered, bytes, taken);
        buffered += taken;
        bytes += taken;
        size -= taken;
        if (buffered != BLOCK_BYTES)
            return;
        compress(block);
        ++transforms;
        buffered = 0;
    }
}

std::string SHA1::final()
{
    const uint64_t totalBits = (transforms * BLOCK_BYTES + buffered) * CHAR_BIT;
    block[buffered++] = END_MARK;
    if (buffered > BLOCK_BYTES - LENGTH_BYTES) {
        std::fill(block + buffered, block + BLOCK_BYTES, 0);
        compress(block);
        buffered = 0;
    }
    std::fill(block + buffered, block + BLOCK_BYTES - LENGTH_BYTES, 0);
    for (size_t i = 0; i < LENGTH_BYTES; ++i)
        block[BLOCK_BYTES - 1 - i] = static_cast<unsigned char>(totalBits >> (CHAR_BIT * i));
    compress(block);

    const char *const DIGITS = "0123456789abcdef";
    const unsigned DIGIT_BITS = 4;
    const unsigned WORD_BITS = 32;
    std::string hex;
    hex.reserve(sizeof digest * CHAR_BIT / DIGIT_BITS);
    for (const uint32_t word : digest)
        for (int shift = WORD_BITS - DIGIT_BITS; shift >= 0; shift -= DIGIT_BITS)
            hex += DIGITS[(word >> shift) & ((1u << DIGIT_BITS) - 1)];
    reset();
    return hex;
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
