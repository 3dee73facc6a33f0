#ifndef LOOMFIX_BACKUP_BACKUP_DETAIL_H
#define LOOMFIX_BACKUP_BACKUP_DETAIL_H

#include <string>

// What a backup folder's Info.plist says about the backup (UTF-8 texts).
struct backup_detail {
    std::string device_name;
    std::string last_backup_date; // "%Y-%m-%d %H:%M:%S"
    std::string serial_number;
};

#endif
