#include "app_note.h"

#include "ResultSet.h"
#include "backup_manage.h"
#include "despatch.h"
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
const char *const MISSING = "NoteStore.sqlite not exsit";
const char *const OPEN_FAIL = "NoteStore.sqlite open fail";
const database_failure_texts NOTE_FAILURES{MISSING, OPEN_FAIL, "notes query sql error"};
const database_failure_texts ATTACH_FAILURES{MISSING, OPEN_FAIL, "notes attach query sql error"};
} // namespace

app_note::app_note(std::string dir) : dir(std::move(dir)) {}

void app_note::seek(std::string)
{
    const backup_database store(note_store_path());
    seek_notes_impl(store);
    seek_notes_attach_impl(store);
}

int app_note::step_count()
{
    const int STEP_COUNT = 2; // the notes, then their attachments
    return STEP_COUNT;
}

std::string app_note::note_store_path() const
{
    for (const auto &file : file_map) {
        if (QString::fromStdString(file.second).endsWith("NoteStore.sqlite"))
            return backup_manage::get_file_path(dir, file.first, false);
    }
    return "";
}

void app_note::seek_notes_impl(const backup_database &store)
{
    report_started(OP_NOTE, 0);
    if (file_map.empty())
        return report(OP_NOTE, TYPE_ERROR, "notes not exsit");
    quelt::sqlite::baseapi::ResultSet rows;
    if (const auto failure = store.read({SQL_NOTES, SQL_NOTES_OLDER}, NOTE_FAILURES, rows))
        return report(OP_NOTE, TYPE_ERROR, *failure);
    for (unsigned int i = 0; i < rows.getRowsNum(); ++i) {
        const auto &row = rows.getRowRef(i);
        if (row[2]->isNull())
            continue;
        note_items.push_back({text_of(*row[2]), text_of(*row[1]), time_text_of(*row[0]), 0});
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
    attach_items.clear();
    file_texts files;
    for (const auto &file : file_map)
        files.emplace_back(QString::fromStdString(file.second), file.first);
    for (unsigned int i = 0; i < rows.getRowsNum(); ++i) {
        const auto &identifier = rows.getRowRef(i)[0];
        if (!identifier->isNull())
            add_attachment_of(text_of(*identifier), files);
    }
    report_finished(OP_NOTE_ATTACH, 1);
}

// The first file of the map whose path holds the identifier and that is in
// the backup folder.
void app_note::add_attachment_of(const QString &identifier, const file_texts &files)
{
    for (const auto &file : files) {
        if (!file.first.contains(identifier))
            continue;
        const std::string localPath = backup_manage::get_file_path(dir, file.second, false);
        if (!localPath.empty()) {
            attach_items.push_back({file.first, QString::fromStdString(localPath), QString(), 0});
            return;
        }
    }
}

} // namespace details
} // namespace commom
