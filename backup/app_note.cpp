#include "app_note.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstdlib>
#include <map>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "sqlite/ResultSet.h"
#include "backup_domains.h"
#include "backup_manage.h"
#include "despatch.h"
#include "manifest_rows.h"
#include "reader_database.h"

namespace commom {
namespace details {

namespace {
// Older note stores keep the creation date in ZCREATIONDATE only.
const char *const SQL_NOTES =
    "select ZCREATIONDATE1, ZSNIPPET, ZTITLE1 from ZICCLOUDSYNCINGOBJECT where ZTITLE1 is not null";
const char *const SQL_NOTES_OLDER =
    "select ZCREATIONDATE, ZSNIPPET, ZTITLE1 from ZICCLOUDSYNCINGOBJECT where ZTITLE1 is not null";
const char *const SQL_IDENTIFIERS =
    "select ZIDENTIFIER from ZICCLOUDSYNCINGOBJECT where ZIDENTIFIER is not null";
// The note store's path in the notes domain.
const char *const NOTE_STORE_PATH = "NoteStore.sqlite";
const char *const MISSING = "NoteStore.sqlite not exsit";
const char *const OPEN_FAIL = "NoteStore.sqlite open fail";
const database_failure_texts NOTE_FAILURES{MISSING, OPEN_FAIL, "notes query sql error"};
const database_failure_texts ATTACH_FAILURES{MISSING, OPEN_FAIL, "notes attach query sql error"};

const char *const NOTES_TABLE = "ZICCLOUDSYNCINGOBJECT";
// Core Data numbers a column that several entities share: ZCREATIONDATE1 is
// the note's date on most phones, iOS 16 and 17 keep it in ZCREATIONDATE3
// and leave the others empty.
const std::string CREATION_DATE = "ZCREATIONDATE";
const char *const PREFERRED_CREATION_DATE = "ZCREATIONDATE1";

bool is_creation_date(const std::string &column)
{
    return column.compare(0, CREATION_DATE.size(), CREATION_DATE) == 0 &&
           std::all_of(column.begin() + CREATION_DATE.size(), column.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// The creation-date columns of the table: ZCREATIONDATE1, ZCREATIONDATE,
// then the others in their number's order.
std::vector<std::string> creation_date_columns(std::vector<std::string> columns)
{
    const auto other = [](const std::string &column) { return !is_creation_date(column); };
    columns.erase(std::remove_if(columns.begin(), columns.end(), other), columns.end());
    const auto rank = [](const std::string &column) {
        if (column == PREFERRED_CREATION_DATE)
            return -2L;
        if (column == CREATION_DATE)
            return -1L;
        return std::strtol(column.c_str() + CREATION_DATE.size(), nullptr, 10);
    };
    std::stable_sort(columns.begin(), columns.end(),
                     [&rank](const std::string &a, const std::string &b) { return rank(a) < rank(b); });
    return columns;
}

// Each note's dates first, then its snippet and title; without a date column
// of its own the store is read as older phones write it.
std::vector<std::string> note_queries(const std::vector<std::string> &dateColumns)
{
    if (dateColumns.empty())
        return {SQL_NOTES, SQL_NOTES_OLDER};
    std::string sql = "select ";
    for (const std::string &column : dateColumns)
        sql += column + ", ";
    return {sql + "ZSNIPPET, ZTITLE1 from " + NOTES_TABLE + " where ZTITLE1 is not null"};
}

// The first date of the note that gives a time.
QString creation_time_of(const quelt::sqlite::baseapi::ResultSet::Row &row, size_t dates)
{
    for (size_t i = 0; i < dates; ++i) {
        const QString text = time_text_of(*row[i]);
        if (!text.isEmpty())
            return text;
    }
    return QString();
}

// The note identifiers that still look for their file: which of them a path
// holds, found without comparing the path with each identifier. The views
// point into the caller's texts, which must outlive the set.
class identifier_set {
public:
    explicit identifier_set(const std::vector<QString> &identifiers);
    // The distinct identifiers that occur in the path, in no set order.
    std::vector<std::u16string_view> held_by(const QString &path) const;
    void remove(std::u16string_view identifier);
    bool empty() const { return open_.empty(); }
    static std::u16string_view view_of(const QString &text);

private:
    std::unordered_set<std::u16string_view> open_;
    // How many open identifiers have each length.
    std::map<size_t, size_t> length_uses_;
};

// Where an identifier's file was found.
struct attach_item_source {
    QString relative_path;
    QString local_path;
};

identifier_set::identifier_set(const std::vector<QString> &identifiers)
{
    for (const QString &identifier : identifiers) {
        if (open_.insert(view_of(identifier)).second)
            ++length_uses_[size_t(identifier.size())];
    }
}

std::u16string_view identifier_set::view_of(const QString &text)
{
    return std::u16string_view(reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size()));
}

// Every piece of the path of a length some identifier has is looked up: the
// work grows with the files times the few lengths, not with the identifiers.
std::vector<std::u16string_view> identifier_set::held_by(const QString &path) const
{
    std::vector<std::u16string_view> held;
    const std::u16string_view text = view_of(path);
    for (const auto &length : length_uses_) {
        for (size_t start = 0; length.first <= text.size() && start <= text.size() - length.first; ++start) {
            const auto match = open_.find(text.substr(start, length.first));
            if (match != open_.end() && std::find(held.begin(), held.end(), *match) == held.end())
                held.push_back(*match);
        }
    }
    return held;
}

void identifier_set::remove(std::u16string_view identifier)
{
    if (open_.erase(identifier) == 0)
        return;
    const auto uses = length_uses_.find(identifier.size());
    assert(uses != length_uses_.end());
    if (--uses->second == 0)
        length_uses_.erase(uses);
}

} // namespace

app_note::app_note(std::string dir) : dir(std::move(dir)) {}

void app_note::seek(std::string)
{
    const backup_database store(note_store());
    seek_notes_impl(store);
    seek_notes_attach_impl(store);
}

int app_note::step_count()
{
    const int STEP_COUNT = 2; // the notes, then their attachments
    return STEP_COUNT;
}

stored_database app_note::note_store() const
{
    const std::vector<std::string> rows = rows_at(file_map, NOTE_STORE_PATH);
    if (rows.empty())
        return {};
    const std::string logPath = std::string(NOTE_STORE_PATH) + LOG_SUFFIX;
    return stored_files(dir, choose_database(dir, DOMAIN_NOTES, NOTE_STORE_PATH, rows, rows_at(file_map, logPath),
                                             [](const stored_database &stored) {
                                                 return database_holds_table(stored, NOTES_TABLE);
                                             }));
}

void app_note::seek_notes_impl(const backup_database &store)
{
    report_started(OP_NOTE, 0);
    if (file_map.empty())
        return report(OP_NOTE, TYPE_ERROR, "notes not exsit");
    if (const auto &told = store.log_failure())
        report(OP_NOTE, TYPE_MESSAGE, *told);
    const std::vector<std::string> dateColumns = creation_date_columns(store.columns(NOTES_TABLE));
    const size_t dates = std::max<size_t>(dateColumns.size(), 1);
    quelt::sqlite::baseapi::ResultSet rows;
    if (const auto failure = store.read(note_queries(dateColumns), NOTE_FAILURES, rows))
        return report(OP_NOTE, TYPE_ERROR, *failure);
    for (unsigned int i = 0; i < rows.getRowsNum(); ++i) {
        const auto &row = rows.getRowRef(i);
        if (row[dates + 1]->isNull())
            continue;
        const std::lock_guard<std::mutex> guard(data_lock);
        note_items.push_back({text_of(*row[dates + 1]), text_of(*row[dates]), creation_time_of(row, dates), 0});
    }
    report_finished(OP_NOTE, 0);
}

void app_note::seek_notes_attach_impl(const backup_database &store)
{
    report_started(OP_NOTE_ATTACH, 1);
    if (file_map.empty())
        return report(OP_NOTE_ATTACH, TYPE_ERROR, "notes attach not exsit");
    quelt::sqlite::baseapi::ResultSet rows;
    if (const auto failure = store.read({SQL_IDENTIFIERS}, ATTACH_FAILURES, rows))
        return report(OP_NOTE_ATTACH, TYPE_ERROR, *failure);
    {
        const std::lock_guard<std::mutex> guard(data_lock);
        attach_items.clear();
    }
    std::vector<QString> identifiers;
    for (unsigned int i = 0; i < rows.getRowsNum(); ++i) {
        const auto &identifier = rows.getRowRef(i)[0];
        if (!identifier->isNull())
            identifiers.push_back(text_of(*identifier));
    }
    add_attachments_of(identifiers);
    report_finished(OP_NOTE_ATTACH, 1);
}

// For each identifier, in their order, the first file of the map whose path
// holds it and that is in the backup folder. The files are walked once, each
// path looked up against every identifier at once.
void app_note::add_attachments_of(const std::vector<QString> &identifiers)
{
    identifier_set open(identifiers);
    std::unordered_map<std::u16string_view, attach_item_source> found;
    for (auto file = file_map.begin(); file != file_map.end() && !open.empty(); ++file) {
        const QString path = QString::fromStdString(file->second);
        const std::vector<std::u16string_view> held = open.held_by(path);
        if (held.empty())
            continue;
        const std::string localPath = backup_manage::get_file_path(dir, file->first, false);
        if (localPath.empty())
            continue;
        for (const std::u16string_view identifier : held) {
            found.emplace(identifier, attach_item_source{path, QString::fromStdString(localPath)});
            open.remove(identifier);
        }
    }
    const std::lock_guard<std::mutex> guard(data_lock);
    for (const QString &identifier : identifiers) {
        const auto source = found.find(identifier_set::view_of(identifier));
        if (source != found.end())
            attach_items.push_back({source->second.relative_path, source->second.local_path, QString(), 0});
    }
}

} // namespace details
} // namespace commom
