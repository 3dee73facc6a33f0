#ifndef QUELT_ITHMB_ITHMBEXTRACTOR_H
#define QUELT_ITHMB_ITHMBEXTRACTOR_H

#include "common/Incident.h"

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace quelt {
namespace ithmb {

// Geometry of one thumbnail format: how a frame of the .ithmb file is laid
// out and how big the BMP image made from it is.
struct IthmbFormat {
    uint32_t srcWidth;      // pixels per source row
    uint32_t srcHeight;     // source rows
    uint32_t bmpWidth;      // pixels per image row
    uint32_t bmpHeight;     // image rows
    uint32_t frameSize;     // bytes per frame: pixels plus the 28-byte trailer
    uint32_t pixelBytes;    // srcWidth * srcHeight * 2
    uint16_t srcRowStride;  // bytes per source row
    uint16_t srcRowOffset;  // bytes skipped at the start of each source row
    uint16_t bmpRowBytes;   // bytes copied per row, a multiple of 4
    uint32_t imageSize;     // bmpHeight * bmpRowBytes + 2
    uint32_t fileSize;      // 54 + imageSize
    const uint8_t *bmpHeader; // the format's 54-byte BMP header
};

// Turns the frames in use of an .ithmb thumbnail file into BMP files of
// 16-bit pixels, one frame at a time, into a buffer of the caller.
class IthmbExtractor {
public:
    static const std::string ITHMBCODE_3303;
    static const std::string ITHMBCODE_3304;
    static const std::string ITHMBCODE_3306;
    static const std::string ITHMBCODE_3309;
    static const std::string ITHMBCODE_3310;
    static const std::string ITHMBCODE_3314;
    static const std::string ITHMBCODE_4031;

    IthmbExtractor();
    ~IthmbExtractor();
    IthmbExtractor(const IthmbExtractor &) = delete;
    IthmbExtractor &operator=(const IthmbExtractor &) = delete;

    // Takes the format code from the four digits before ".ithmb" at the end of the path.
    void open(const std::string &path, common::Incident &incident);
    void open(const std::string &path, const std::string &code, common::Incident &incident);

    std::string getIthmbCode() const { return code_; }
    uint32_t getBmpWidth() const { return format_ ? format_->bmpWidth : 0; }
    uint32_t getBmpHeight() const { return format_ ? format_->bmpHeight : 0; }
    uint32_t getBmpFileSize() const { return format_ ? format_->fileSize : 0; }
    uint32_t getBmpFileNum() const { return static_cast<uint32_t>(frames_.size()); }

    // Writes the whole BMP file of the index-th frame in use into out, which
    // holds at least getBmpFileSize() bytes.
    void extractBmpFileContent(uint32_t index, char *out, common::Incident &incident);

    void close();
    void reset();

private:
    bool readAt(uint64_t offset, char *buffer, uint32_t length);
    bool listFramesInUse();

    std::string code_;
    const IthmbFormat *format_ = nullptr;
    std::unique_ptr<std::ifstream> stream_;
    std::vector<uint32_t> frames_;
};

} // namespace ithmb
} // namespace quelt

#endif
