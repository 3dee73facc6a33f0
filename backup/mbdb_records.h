#ifndef LOOMFIX_BACKUP_MBDB_RECORDS_H
#define LOOMFIX_BACKUP_MBDB_RECORDS_H

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "mbdb_fields.h"

namespace commom {
namespace details {

class mbdb_record_iterator;
class mbdb_whole_record_iterator;

// One kept record of a Manifest.mbdb, as an iteration over its domain's
// records stands on it: its domain and path, and its texts made on request.
class mbdb_record_view {
public:
    const std::string &domain() const { return *domain_; }
    const std::string &path() const { return path_; }
    // The name of the file's copy in the backup: the SHA-1 of the domain,
    // "-" and the path, in hexadecimal.
    std::string file_id() const;
    // The whole record, every text made.
    mbdb_file_record record() const;
    // Whether the kept bytes read as the whole rest of one record, no byte
    // short or left over: they were kept only once they had.
    bool reads_whole() const;

private:
    friend class mbdb_record_iterator;

    // Reads the kept bytes into record; false where they do not read whole.
    bool read_rest(mbdb_file_record &record) const;

    const std::string *domain_ = nullptr;
    std::string path_;
    std::string_view rest_; // the record's bytes after its path
};

// The kept records of one domain of a Manifest.mbdb, in file order. A phone
// lists hundreds of thousands of files, so they are held compactly: the
// domain's name once, each path as the part that differs from the path before
// it, the rest of each record as the bytes the file holds. No text of a record
// is made before it is asked for.
class mbdb_domain_records {
public:
    using const_iterator = mbdb_whole_record_iterator;

    // The records as views, which make no text before it is asked for.
    struct view_range {
        const mbdb_domain_records &records;
        mbdb_record_iterator begin() const;
        mbdb_record_iterator end() const;
    };

    explicit mbdb_domain_records(std::string domain) : domain_(std::move(domain)) {}

    // Keeps a record: its path, and rest, its bytes after the path, which
    // mbdb::read_record_rest reads whole.
    void add(const std::string &path, const std::string &rest);
    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // The whole record at index (below size()), every text made.
    mbdb_file_record operator[](size_t index) const;
    mbdb_file_record front() const { return (*this)[0]; }
    view_range views() const { return {*this}; }
    // The whole records one after another, every text made.
    const_iterator begin() const;
    const_iterator end() const;

private:
    friend class mbdb_record_iterator;

    // At the record of index, which starts at byte start of bytes_ and holds
    // its path whole; at the end when index is size().
    mbdb_record_iterator iterator_at(size_t index, size_t start) const;

    std::string domain_;
    // The records one after another: the length of the part of the path that
    // the path before shares, the length and bytes of the part that follows,
    // the length and bytes of the rest.
    std::string bytes_;
    // Where every RESTART_INTERVAL-th record starts: its path is whole, so an
    // index is reached from the last of them before it.
    std::vector<size_t> restarts_;
    size_t count_ = 0;
    std::string last_path_;
};

// Goes through a domain's records in file order. What it points at is valid
// until it moves on.
class mbdb_record_iterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = mbdb_record_view;
    using difference_type = std::ptrdiff_t;
    using pointer = const mbdb_record_view *;
    using reference = const mbdb_record_view &;

    reference operator*() const { return view_; }
    pointer operator->() const { return &view_; }
    mbdb_record_iterator &operator++();
    bool operator==(const mbdb_record_iterator &other) const { return index_ == other.index_; }
    bool operator!=(const mbdb_record_iterator &other) const { return index_ != other.index_; }

private:
    friend class mbdb_domain_records;

    mbdb_record_iterator(const mbdb_domain_records &records, size_t index, size_t start);
    // Reads the record at next_ into the view.
    void decode();

    const mbdb_domain_records *records_;
    size_t index_;
    size_t next_; // where the record after the view's starts
    mbdb_record_view view_;
};

// Goes through a domain's records in file order, making each whole.
class mbdb_whole_record_iterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = mbdb_file_record;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = mbdb_file_record;

    explicit mbdb_whole_record_iterator(mbdb_record_iterator at) : at_(std::move(at)) {}

    mbdb_file_record operator*() const { return at_->record(); }
    mbdb_whole_record_iterator &operator++()
    {
        ++at_;
        return *this;
    }
    bool operator==(const mbdb_whole_record_iterator &other) const { return at_ == other.at_; }
    bool operator!=(const mbdb_whole_record_iterator &other) const { return at_ != other.at_; }

private:
    mbdb_record_iterator at_;
};

} // namespace details
} // namespace commom

#endif
