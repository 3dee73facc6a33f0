#ifndef LOOMFIX_CHATAPPS_DECODEHELPER_H
#define LOOMFIX_CHATAPPS_DECODEHELPER_H

#include <fstream>
#include <string>

namespace quelt {

// A small protocol-buffers wire-format reader over one file: single-byte tags,
// varints and length-delimited fields. Every read moves the file position on;
// a read at the end of the file yields nothing.
class DecodeCacheData : public std::ifstream {
public:
    // Longest varint the reader takes.
    static const int MAX_VARINT_BYTES = 8;

    DecodeCacheData() = default;
    ~DecodeCacheData() override;

    // Closes a file still open and opens path for binary reading.
    bool open(const char *path);
    // Both -1 at the end of the file.
    void readTag(int &fieldNumber, int &wireType);
    // Stores the varint's bytes (top bit included) from bytes[0] on and gives
    // their count; -1 when max bytes in a row all had the top bit set, 0 when
    // the file ended inside the varint.
    int readInteger(int *bytes, int max);
    // The value of a one- or two-byte varint; -1 for any other count.
    static int decodeVarint(const int *bytes, int count);
    // Reads length bytes (fewer at the end of the file) and gives those
    // before the first zero byte.
    std::string readString(int length);
    void skipOffset(int n);
};

class DecodeHelper {
public:
    // One record of WeChat's session cache.
    struct stCacheData {
        std::string usrName; // field 8: the conversation partner
        std::string auxText; // field 9
        std::string content; // field 11: the cached message text
    };

    // Decodes one session-cache file into out; false only when the file
    // cannot be opened. A damaged file ends the decoding where it breaks; a
    // field cut short by the end of the file is dropped.
    static bool parseFile(const char *path, stCacheData &out);
};

} // namespace quelt

#endif
