#include "DecodeHelper.h"

#include <iostream>

namespace quelt {

namespace {
const int WIRE_VARINT = 0;
const int WIRE_LENGTH_DELIMITED = 2;
const int FIELD_USR_NAME = 8;
const int FIELD_AUX_TEXT = 9;
const int FIELD_CONTENT = 11;
// Fields read after the leading length-delimited field and varint.
const int FIELDS_READ = 11;
const int CONTINUATION_BIT = 0x80;
const int LOW_SEVEN_BITS = 0x7F;

// The length of the length-delimited field whose tag was just read; -1 when
// it cannot be read.
int readLength(DecodeCacheData &reader)
{
    int bytes[DecodeCacheData::MAX_VARINT_BYTES];
    return DecodeCacheData::decodeVarint(bytes, reader.readInteger(bytes, DecodeCacheData::MAX_VARINT_BYTES));
}

void storeField(int fieldNumber, std::string value, DecodeHelper::stCacheData &out)
{
    if (fieldNumber == FIELD_USR_NAME)
        out.usrName = std::move(value);
    else if (fieldNumber == FIELD_AUX_TEXT)
        out.auxText = std::move(value);
    else if (fieldNumber == FIELD_CONTENT)
        out.content = std::move(value);
}
} // namespace

DecodeCacheData::~DecodeCacheData()
{
    close();
}

bool DecodeCacheData::open(const char *path)
{
    if (is_open())
        close();
    std::ifstream::open(path, std::ios::in | std::ios::binary);
    return is_open();
}

void DecodeCacheData::readTag(int &fieldNumber, int &wireType)
{
    fieldNumber = -1;
    wireType = -1;
    const int byte = get();
    if (byte == traits_type::eof())
        return;
    fieldNumber = byte >> 3;
    wireType = byte & 7;
}

int DecodeCacheData::readInteger(int *bytes, int max)
{
    for (int count = 0; count < max; ++count) {
        const int byte = get();
        if (byte == traits_type::eof())
            return 0;
        bytes[count] = byte;
        if (!(byte & CONTINUATION_BIT))
            return count + 1;
    }
    std::cout << "readInteger" << " : error" << std::endl;
    return -1;
}

int DecodeCacheData::decodeVarint(const int *bytes, int count)
{
    if (count == 1)
        return bytes[0];
    if (count == 2)
        return ((bytes[1] << 7) & 0x3FFF) | (bytes[0] & LOW_SEVEN_BITS);
    return -1;
}

std::string DecodeCacheData::readString(int length)
{
    std::string bytes(static_cast<size_t>(length > 0 ? length : 0), '\0');
    read(&bytes[0], static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(gcount()));
    return bytes.substr(0, bytes.find('\0'));
}

void DecodeCacheData::skipOffset(int n)
{
    if (is_open())
        seekg(n, std::ios::cur);
}

bool DecodeHelper::parseFile(const char *path, stCacheData &out)
{
    DecodeCacheData reader;
    if (!reader.open(path)) {
        std::cout << "openFile error" << std::endl;
        return false;
    }
    int fieldNumber = -1;
    int wireType = -1;
    reader.readTag(fieldNumber, wireType);
    const int skipped = readLength(reader);
    if (skipped < 0)
        return true;
    reader.skipOffset(skipped);
    reader.readTag(fieldNumber, wireType);
    int ignored[DecodeCacheData::MAX_VARINT_BYTES];
    reader.readInteger(ignored, DecodeCacheData::MAX_VARINT_BYTES);
    for (int field = 0; field < FIELDS_READ; ++field) {
        reader.readTag(fieldNumber, wireType);
        if (fieldNumber < 0)
            break;
        if (wireType == WIRE_VARINT) {
            reader.readInteger(ignored, DecodeCacheData::MAX_VARINT_BYTES);
        } else if (wireType == WIRE_LENGTH_DELIMITED) {
            const int length = readLength(reader);
            if (length < 0)
                break;
            std::string value = reader.readString(length);
            // A field cut short by the end of the file is not the field.
            if (!reader)
                break;
            storeField(fieldNumber, std::move(value), out);
        }
    }
    return true;
}

} // namespace quelt
