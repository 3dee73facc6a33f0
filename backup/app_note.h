#ifndef LOOMFIX_BACKUP_APP_NOTE_H
#define LOOMFIX_BACKUP_APP_NOTE_H

#include <string>
#include <utility>
#include <vector>

#include <QMetaType>
#include <QString>

#include "app.h"

// One note.
struct NotesDataItem {
    QString title;
    QString content;
    QString createTime;
    int checkState = 0;
};
Q_DECLARE_METATYPE(NotesDataItem)

// One file attached to a note.
struct NotesAttachDataItem {
    QString relativePath;
    QString localPath;
    QString spare_text;
    int checkState = 0;
};
Q_DECLARE_METATYPE(NotesAttachDataItem)

namespace commom {
namespace details {

class backup_database;
struct stored_database;

// Reader of the notes and their attachments (two steps).
class app_note : public app {
public:
    explicit app_note(std::string dir);
    ~app_note() override = default;
    void seek(std::string key) override;
    int step_count() override;

    std::string dir;
    // Guarded by data_lock: note_items, attach_items.
    std::vector<NotesDataItem> note_items;
    std::vector<NotesAttachDataItem> attach_items;

private:
    void seek_notes_impl(const backup_database &store);
    void seek_notes_attach_impl(const backup_database &store);
    void add_attachments_of(const std::vector<QString> &identifiers);
    // The stored NoteStore.sqlite at the top of the notes domain and its log
    // (of several rows of that path, the one whose database holds the notes
    // table, as choose_database picks it); an empty path when the map names
    // none or the chosen file is not in the backup folder. A row of another
    // path that ends in the same name (an old copy in a subfolder) is not it.
    stored_database note_store() const;
};

} // namespace details
} // namespace commom

#endif
