#ifndef LOOMFIX_BACKUP_BACKUP_FILES_H
#define LOOMFIX_BACKUP_BACKUP_FILES_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "backup_domains.h"

// What the source files of the backup object share: the manifest's domains
// and its Files table, which both reader discovery and the other-photo search
// read, and the scan's reports.
namespace commom {
namespace details {
namespace backup_files {

// Rows (fileID, relativePath) of the manifest.
using file_list = std::vector<std::pair<std::string, std::string>>;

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
