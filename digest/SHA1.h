#ifndef LOOMFIX_BACKUP_SHA1_H
#define LOOMFIX_BACKUP_SHA1_H

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>

// SHA-1 message digest (FIPS 180-4), fed by strings or streams.
class SHA1 {
public:
    SHA1();
    void update(const std::string &s);
    void update(std::istream &is);
    // The digest as 40 lower-case hexadecimal characters; resets the object.
    std::string final();
    static std::string from_file(const std::string &filename);

private:
    void reset();
    // Adds the bytes to the block being filled, compressing each full one.
    void absorb(const char *bytes, size_t size);
    void compress(const unsigned char *block);

    static constexpr size_t BLOCK_BYTES = 64;

    uint32_t digest[5];
    unsigned char block[BLOCK_BYTES]; // the bytes of the block being filled
    size_t buffered;
    uint64_t transforms;
};

#endif
