#ifndef LOOMFIX_BACKUP_APP_KIND_H
#define LOOMFIX_BACKUP_APP_KIND_H

namespace commom {
namespace details {

// The kind of a reader; as an argument, APP_ALL stands for every reader.
enum APP : int {
    APP_ALL = 0,
    APP_ITHMBS = 1,
    APP_MESSAGE = 2,
    APP_CONTACT = 3,
    APP_MQQ = 4,
    APP_WCHAT = 5,
    APP_NOTE = 6,
    APP_SAFARI = 7,
    APP_CALENDAR = 11,
};

} // namespace details
} // namespace commom

#endif
