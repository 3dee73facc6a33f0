#include "mbdb_records.h"

#include <algorithm>
#include <cassert>
#include <sstream>

#include "SHA1.h"

namespace commom {
namespace details {

namespace {

// Records between two whose path is kept whole: the most that a record's
// path is rebuilt from.
const size_t RESTART_INTERVAL = 16;
// Lengths are kept seven bits a byte, low bits first; the high bit says that
// another byte follows.
const unsigned NUMBER_BITS = 7;
const unsigned char MORE = 0x80;

void append_number(std::string &bytes, size_t value)
{
    for (; value >= MORE; value >>= NUMBER_BITS)
        bytes += char((value & (MORE - 1)) | MORE);
    bytes += char(value);
}

size_t read_number(const std::string &bytes, size_t &at)
{
    size_t value = 0;
    for (unsigned shift = 0;; shift += NUMBER_BITS) {
        assert(at < bytes.size());
        const unsigned char byte = static_cast<unsigned char>(bytes[at++]);
        value |= size_t(byte & (MORE - 1)) << shift;
        if (!(byte & MORE))
            return value;
    }
}

size_t shared_length(const std::string &a, const std::string &b)
{
    size_t length = 0;
    const size_t most = std::min(a.size(), b.size());
    while (length < most && a[length] == b[length])
        ++length;
    return length;
}

} // namespace

std::string mbdb_record_view::file_id() const
{
    const std::string SEPARATOR = "-";
    SHA1 checksum;
    checksum.update(domain());
    checksum.update(SEPARATOR);
    checksum.update(path_);
    return checksum.final();
}

bool mbdb_record_view::read_rest(mbdb_file_record &record) const
{
    std::istringstream rest{std::string(rest_)};
    mbdb::field_reader from(rest, 0);
    return mbdb::read_record_rest(from, record) && from.at() == std::streamoff(rest_.size());
}

bool mbdb_record_view::reads_whole() const
{
    mbdb_file_record record;
    return read_rest(record);
}

mbdb_file_record mbdb_record_view::record() const
{
    mbdb_file_record record;
    [[maybe_unused]] const bool whole = read_rest(record);
    assert(whole);
    record.file_id = file_id();
    record.domain = domain();
    record.path = path_;
    return record;
}

void mbdb_domain_records::add(const std::string &path, const std::string &rest)
{
    const bool restart = count_ % RESTART_INTERVAL == 0;
    if (restart)
        restarts_.push_back(bytes_.size());
    const size_t shared = restart ? 0 : shared_length(last_path_, path);
    append_number(bytes_, shared);
    append_number(bytes_, path.size() - shared);
    bytes_.append(path, shared, std::string::npos);
    append_number(bytes_, rest.size());
    bytes_ += rest;
    last_path_ = path;
    ++count_;
}

mbdb_file_record mbdb_domain_records::operator[](size_t index) const
{
    assert(index < count_);
    const size_t restart = index / RESTART_INTERVAL;
    mbdb_record_iterator at = iterator_at(restart * RESTART_INTERVAL, restarts_[restart]);
    for (size_t i = restart * RESTART_INTERVAL; i < index; ++i)
        ++at;
    return at->record();
}

mbdb_record_iterator mbdb_domain_records::view_range::begin() const
{
    return records.iterator_at(0, 0);
}

mbdb_record_iterator mbdb_domain_records::view_range::end() const
{
    return records.iterator_at(records.count_, records.bytes_.size());
}

mbdb_domain_records::const_iterator mbdb_domain_records::begin() const
{
    return const_iterator(views().begin());
}

mbdb_domain_records::const_iterator mbdb_domain_records::end() const
{
    return const_iterator(views().end());
}

mbdb_record_iterator mbdb_domain_records::iterator_at(size_t index, size_t start) const
{
    return mbdb_record_iterator(*this, index, start);
}

mbdb_record_iterator::mbdb_record_iterator(const mbdb_domain_records &records, size_t index, size_t start)
    : records_(&records), index_(index), next_(start)
{
    view_.domain_ = &records.domain_;
    if (index_ < records.count_)
        decode();
}

mbdb_record_iterator &mbdb_record_iterator::operator++()
{
    if (++index_ < records_->count_)
        decode();
    return *this;
}

void mbdb_record_iterator::decode()
{
    const std::string &bytes = records_->bytes_;
    size_t at = next_;
    const size_t shared = read_number(bytes, at);
    const size_t added = read_number(bytes, at);
    assert(shared <= view_.path_.size() && at + added <= bytes.size());
    view_.path_.resize(shared);
    view_.path_.append(bytes, at, added);
    at += added;
    const size_t rest = read_number(bytes, at);
    assert(at + rest <= bytes.size());
    view_.rest_ = std::string_view(bytes).substr(at, rest);
    next_ = at + rest;
}

} // namespace details
} // namespace commom
