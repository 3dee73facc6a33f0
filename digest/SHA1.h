#ifndef LOOMFIX_BACKUP_SHA1_H
#define LOOMFIX_BACKUP_SHA1_H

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
    void compress(const unsigned char *block);

    uint32_t digest[5];
    std::string buffer;
    uint64_t transforms;
};

#endif
