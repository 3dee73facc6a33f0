#ifndef LOOMFIX_BACKUP_MBDB_FIELDS_H
#define LOOMFIX_BACKUP_MBDB_FIELDS_H

#include <istream>
#include <string>
#include <utility>
#include <vector>

// The fields of Manifest.mbdb records and their texts.
namespace commom {
namespace details {

// One record of a Manifest.mbdb, its texts made. Texts are the file's bytes,
// which need not be UTF-8.
struct mbdb_file_record {
    std::string file_id;
    std::string domain;
    std::string path;
    std::string link_target;
    std::string data_hash;
    std::string encryption_key;
    std::string attributes;
    int flag = 0;
    int property_count = 0;
    std::vector<std::pair<std::string, std::string>> properties;
};

namespace mbdb {

// Reads the fields of Manifest.mbdb records one after another and counts the
// bytes they take: the position is known without asking the file for it.
class field_reader {
public:
    field_reader(std::istream &is, std::streamoff at) : is_(is), at_(at) {}

    // From now on, the bytes read or passed over are also appended to copy;
    // null: no longer.
    void copy_to(std::string *copy) { copy_ = copy; }
    // The bytes of a string or data field into out; "" when the field is
    // absent or the file ends (the stream then fails).
    void read(std::string &out);
    void skip();
    void take(char *bytes, size_t count);
    bool failed() const { return is_.fail(); }
    // Where the read stands in the file.
    std::streamoff at() const { return at_; }

private:
    unsigned length();

    std::istream &is_;
    std::streamoff at_;
    std::string *copy_ = nullptr;
};

// The value of a string field: its bytes up to the first zero byte.
std::string string_value(const std::string &bytes);
// The value of a data field: its bytes as text when all are printable, else
// in hexadecimal.
std::string data_value(const std::string &bytes);
// The rest of a record after its domain and path, its texts made; false when
// the file ends inside it.
bool read_record_rest(field_reader &from, mbdb_file_record &record);
// Passes over the rest of a record, making no text of it; false when the file
// ends inside it.
bool pass_record_rest(field_reader &from);

} // namespace mbdb
} // namespace details
} // namespace commom

#endif
