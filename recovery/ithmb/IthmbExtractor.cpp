#include "ithmb/IthmbExtractor.h"

#include <algorithm>
#include <array>
#include <map>

namespace quelt {
namespace ithmb {

using common::Incident;

const std::string IthmbExtractor::ITHMBCODE_3303 = "3303";
const std::string IthmbExtractor::ITHMBCODE_3304 = "3304";
const std::string IthmbExtractor::ITHMBCODE_3306 = "3306";
const std::string IthmbExtractor::ITHMBCODE_3309 = "3309";
const std::string IthmbExtractor::ITHMBCODE_3310 = "3310";
const std::string IthmbExtractor::ITHMBCODE_3314 = "3314";
const std::string IthmbExtractor::ITHMBCODE_4031 = "4031";

namespace {

const char SOURCE[] = "src/IthmbExtractor";
const uint32_t TRAILER_SIZE = 28;
const uint32_t BMP_HEADER_SIZE = 54;
// Bytes of a pixel in a frame and in the image: RGB 5-5-5, 16 bits.
const uint32_t PIXEL_BYTES = 2;
// Bitmap rows are padded to a multiple of this.
const uint32_t BMP_ROW_ALIGNMENT = 4;
// Two zero bytes end the image data.
const uint32_t BMP_PADDING = 2;

// The fields of the file header (14 bytes) and the info header (40 bytes)
// of a BMP file: offset and size of each.
struct BmpField {
    size_t offset;
    size_t size;
};
const BmpField BMP_FILE_SIZE{2, 4};
const BmpField BMP_DATA_OFFSET{10, 4};
const BmpField BMP_INFO_SIZE{14, 4};
const BmpField BMP_WIDTH{18, 4};
const BmpField BMP_HEIGHT{22, 4};
const BmpField BMP_PLANES{26, 2};
const BmpField BMP_BITS_PER_PIXEL{28, 2};
const BmpField BMP_IMAGE_SIZE{34, 4};
const BmpField BMP_X_PIXELS_PER_METRE{38, 4};
const BmpField BMP_Y_PIXELS_PER_METRE{42, 4};
const uint32_t BMP_INFO_HEADER_SIZE = 40;
const uint32_t BMP_BITS = 16;
// 72 dots per inch.
const uint32_t BMP_PIXELS_PER_METRE = 2834;

using BmpHeader = std::array<uint8_t, BMP_HEADER_SIZE>;

// The free parameters of a format; everything else follows from them.
struct Geometry {
    const char *code;
    uint32_t srcWidth;
    uint32_t srcHeight;
    uint32_t bmpWidth;
    uint16_t srcRowOffset;
};

const Geometry GEOMETRIES[] = {
    {"3303", 24, 22, 22, 0},   {"3304", 32, 25, 25, 0},   {"3306", 40, 39, 39, 0},
    {"3309", 64, 64, 64, 0},   {"3310", 80, 75, 75, 0},   {"3314", 128, 125, 125, 0},
    {"4031", 120, 120, 90, 30},
};
const size_t FORMAT_COUNT = sizeof GEOMETRIES / sizeof GEOMETRIES[0];

void putLe(BmpHeader &header, const BmpField &field, uint32_t value)
{
    for (size_t i = 0; i < field.size; ++i)
        header[field.offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

BmpHeader makeHeader(const IthmbFormat &format)
{
    BmpHeader header{};
    header[0] = 'B';
    header[1] = 'M';
    putLe(header, BMP_FILE_SIZE, format.fileSize);
    putLe(header, BMP_DATA_OFFSET, BMP_HEADER_SIZE);
    putLe(header, BMP_INFO_SIZE, BMP_INFO_HEADER_SIZE);
    putLe(header, BMP_WIDTH, format.bmpWidth);
    // A negative height declares the rows top-down, as the frames store them.
    putLe(header, BMP_HEIGHT, 0u - format.bmpHeight);
    putLe(header, BMP_PLANES, 1);
    putLe(header, BMP_BITS_PER_PIXEL, BMP_BITS);
    putLe(header, BMP_IMAGE_SIZE, format.imageSize);
    putLe(header, BMP_X_PIXELS_PER_METRE, BMP_PIXELS_PER_METRE);
    putLe(header, BMP_Y_PIXELS_PER_METRE, BMP_PIXELS_PER_METRE);
    return header;
}

IthmbFormat makeFormat(const Geometry &geometry)
{
    IthmbFormat format{};
    format.srcWidth = geometry.srcWidth;
    format.srcHeight = geometry.srcHeight;
    format.bmpWidth = geometry.bmpWidth;
    format.bmpHeight = geometry.srcHeight;
    format.pixelBytes = geometry.srcWidth * geometry.srcHeight * PIXEL_BYTES;
    format.frameSize = format.pixelBytes + TRAILER_SIZE;
    format.srcRowStride = static_cast<uint16_t>(geometry.srcWidth * PIXEL_BYTES);
    format.srcRowOffset = geometry.srcRowOffset;
    // BMP rows are padded to 4 bytes; the padding takes the next source pixel.
    format.bmpRowBytes = static_cast<uint16_t>((geometry.bmpWidth * PIXEL_BYTES + BMP_ROW_ALIGNMENT - 1) /
                                               BMP_ROW_ALIGNMENT * BMP_ROW_ALIGNMENT);
    format.imageSize = format.bmpHeight * format.bmpRowBytes + BMP_PADDING;
    format.fileSize = BMP_HEADER_SIZE + format.imageSize;
    return format;
}

struct FormatTable {
    std::array<BmpHeader, FORMAT_COUNT> headers;
    std::map<std::string, IthmbFormat> formats;

    FormatTable()
    {
        for (size_t i = 0; i < FORMAT_COUNT; ++i) {
            IthmbFormat format = makeFormat(GEOMETRIES[i]);
            headers[i] = makeHeader(format);
            format.bmpHeader = headers[i].data();
            formats.emplace(GEOMETRIES[i].code, format);
        }
    }
};

const std::map<std::string, IthmbFormat> &formatMap()
{
    static const FormatTable table;
    return table.formats;
}

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The code of a path that matches "^.*[\\|/]?(\d{4})\.ithmb" as a whole,
// ignoring case (ECMAScript, so no line break anywhere), or "" when it does
// not. Checked by hand: std::regex recurses once per character of the path.
std::string codeOfFileName(const std::string &path)
{
    static const std::string SUFFIX = ".ithmb";
    const size_t CODE_SIZE = 4;
    if (path.size() < CODE_SIZE + SUFFIX.size() || path.find_first_of("\r\n") != std::string::npos)
        return "";
    size_t codeStart = path.size() - SUFFIX.size() - CODE_SIZE;
    for (size_t i = 0; i < SUFFIX.size(); ++i) {
        if (lowerAscii(path[codeStart + CODE_SIZE + i]) != SUFFIX[i])
            return "";
    }
    std::string code = path.substr(codeStart, CODE_SIZE);
    bool digits = std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
    return digits ? code : "";
}

} // namespace

IthmbExtractor::IthmbExtractor() = default;

IthmbExtractor::~IthmbExtractor()
{
    reset();
}

void IthmbExtractor::open(const std::string &path, Incident &incident)
{
    reset();
    std::string code = codeOfFileName(path);
    if (code.empty()) {
        incident.set(Incident::FAIL_GENERAL, "ithmbFilename '" + path + "' invalid!", SOURCE, "open", __LINE__);
        return;
    }
    open(path, code, incident);
}

void IthmbExtractor::open(const std::string &path, const std::string &code, Incident &incident)
{
    reset();
    code_ = code;
    auto found = formatMap().find(code);
    if (found == formatMap().end()) {
        incident.set(Incident::FAIL_GENERAL, "ithmbCode '" + code + "' not supports!", SOURCE, "open", __LINE__);
        return;
    }
    format_ = &found->second;
    stream_ = std::make_unique<std::ifstream>(path, std::ios::in | std::ios::binary);
    const char *failure = !stream_->is_open() ? "' open fail!" : !listFramesInUse() ? "' read fail!" : nullptr;
    if (failure) {
        reset();
        code_ = code;
        incident.set(Incident::FAIL_GENERAL, "ithmbFilename '" + path + failure, SOURCE, "open", __LINE__);
        return;
    }
    incident.reset();
}

bool IthmbExtractor::listFramesInUse()
{
    stream_->seekg(0, std::ios::end);
    std::streamoff size = stream_->tellg();
    if (size < 0)
        return false;
    uint64_t frameCount = static_cast<uint64_t>(size) / format_->frameSize;
    char trailer[TRAILER_SIZE];
    for (uint64_t k = 0; k < frameCount; ++k) {
        if (!readAt((k + 1) * format_->frameSize - TRAILER_SIZE, trailer, TRAILER_SIZE))
            return false;
        if (std::any_of(trailer, trailer + TRAILER_SIZE, [](char byte) { return byte != 0; }))
            frames_.push_back(static_cast<uint32_t>(k));
    }
    return true;
}

bool IthmbExtractor::readAt(uint64_t offset, char *buffer, uint32_t length)
{
    stream_->clear();
    stream_->seekg(static_cast<std::streamoff>(offset));
    stream_->read(buffer, length);
    return stream_->gcount() == static_cast<std::streamsize>(length);
}

void IthmbExtractor::extractBmpFileContent(uint32_t index, char *out, Incident &incident)
{
    if (!stream_) {
        incident.set(Incident::FAIL_GENERAL, "ithmb file not open!", SOURCE, "extractBmpFileContent", __LINE__);
        return;
    }
    if (index >= frames_.size()) {
        incident.set(Incident::FAIL_GENERAL, "index[" + std::to_string(index) + "] overflow!", SOURCE,
                     "extractBmpFileContent", __LINE__);
        return;
    }
    const IthmbFormat &format = *format_;
    std::vector<char> pixels(format.pixelBytes);
    if (!readAt(static_cast<uint64_t>(format.frameSize) * frames_[index], pixels.data(), format.pixelBytes)) {
        incident.set(Incident::FAIL_GENERAL, "index[" + std::to_string(index) + "] read fail!", SOURCE,
                     "extractBmpFileContent", __LINE__);
        return;
    }
    std::copy(format.bmpHeader, format.bmpHeader + BMP_HEADER_SIZE, out);
    for (uint32_t row = 0; row < format.bmpHeight; ++row) {
        const char *source = pixels.data() + row * format.srcRowStride + format.srcRowOffset;
        std::copy(source, source + format.bmpRowBytes, out + BMP_HEADER_SIZE + row * format.bmpRowBytes);
    }
    std::fill(out + format.fileSize - BMP_PADDING, out + format.fileSize, 0);
    incident.reset();
}

void IthmbExtractor::close()
{
    reset();
}

void IthmbExtractor::reset()
{
    code_.clear();
    format_ = nullptr;
    stream_.reset();
    frames_.clear();
}

} // namespace ithmb
} // namespace quelt
