#ifndef LOOMFIX_BACKUP_BACKUP_FILES_H
#define LOOMFIX_BACKUP_BACKUP_FILES_H

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app.h"
#include "app_kind.h"
#include "backup_domains.h"

// What the source files of the backup object share: the manifest's domains
// and its Files table, which both reader discovery and the other-photo search
// read, the files that make readers, and the scan's reports.
namespace commom {
namespace details {
namespace backup_files {

// Rows (fileID, relativePath) of the manifest.
using file_list = std::vector<std::pair<std::string, std::string>>;

// What the manifest's files make: a reader of one well-known file (the
// phone's own database, from its own domain only: a file of another domain
// that merely has the same path is not that database), or, without a path,
// one reader of every file of a domain.
struct known_source {
    const char *domain;
    const char *path;
    APP kind;
    std::shared_ptr<app> (*make)(const std::string &dir);
    bool (*made)(const app &reader); // whether the reader is one this entry makes
    const char *table;               // a file's: GLOB of a table its database holds; null: any stored file
    const char *db_failure;          // a domain's: reported when Manifest.db does not give its files
};

// A row of a well-known file of the manifest, or of its database's log, and
// the entry it matches.
struct known_file {
    const known_source *source;
    std::pair<std::string, std::string> file; // fileID, path
    bool log;
};

// The rows of a well-known file that its reader takes: its own, then its
// log's where the manifest lists one.
struct known_rows {
    const known_source *source;
    file_list files;
};

// The entry of the well-known file at path in domain; null for any other file.
const known_source *file_source(const std::string &domain, const std::string &path);
// The entry of the well-known database whose log lies at path in domain;
// null for any other file.
const known_source *log_source(const std::string &domain, const std::string &path);
// Whether one reader reads every file of the domain.
bool is_whole_domain(const std::string &domain);
// Of the rows of each well-known file and of its log, those its reader
// reads; the files in the order of their first rows, a log without its file
// left out. Records of one path in Manifest.mbdb share their fileID.
std::vector<known_rows> one_row_each(const std::string &dir, const std::vector<known_file> &rows);

bool path_exists(const std::string &path);
// Whether the other-photo search looks at a Manifest.mbdb record: a picture
// outside the chat apps' domains and the photo library's own thumbnails.
bool is_photo_candidate(const std::string &domain, const std::string &path);
// Rows (fileID, relativePath) of a query of the manifest's Files table.
bool query_files(void *db, const std::string &sql, file_list &rows);
// A report without detail through the catalogue.
void report(uint32_t operation, uint32_t type, const std::string &msg, double progress);

} // namespace backup_files
} // namespace details
} // namespace commom

#endif
