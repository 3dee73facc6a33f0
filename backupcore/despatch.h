#ifndef LOOMFIX_BACKUP_DESPATCH_H
#define LOOMFIX_BACKUP_DESPATCH_H

#include <cstdint>

// "commom" and "despatch" are spelled as every caller of the libraries knows
// them; the spellings stay.
namespace commom {
namespace details {

// The channel a report belongs to.
enum despatch_operation : uint32_t {
    OP_DEVICE_BACKUP = 0,
    OP_ITHMB = 1,
    OP_SMS = 2,
    OP_CONTACT = 3,
    OP_MQQ = 4,
    OP_WCHAT = 5,
    OP_NOTE = 6,
    OP_SAFARI = 7,
    OP_MQQ_PHOTO = 8,
    OP_WCHAT_PHOTO = 9,
    OP_OTHER_PHOTO = 10,
    OP_MANIFEST = 11,
    OP_CALENDAR = 12,
    OP_REMINDER = 13,
    OP_NOTE_ATTACH = 14,
    OP_WCHAT_ATTACH = 15,
    OP_WCHAT_FRIEND_HEADIMG = 16,
    OP_MQQ_FRIEND_HEADIMG = 17,
    OP_SCAN = 18,
    OP_WCHAT_HEADIMG = 19,
    OP_MQQ_HEADIMG = 20,
    OP_WCHAT_PROGRESS = 21,
};
const despatch_operation OP_LAST = OP_WCHAT_PROGRESS;

// The state of the work a report is about.
enum despatch_type : uint32_t {
    TYPE_PROGRESS = 0,
    TYPE_STARTED = 1,
    TYPE_FINISHED = 2,
    TYPE_ERROR = 3,
    TYPE_MESSAGE = 5,
};

// Joins the entries of an incident in the text of a report.
const char *const INCIDENT_SEPARATOR = "; ";

} // namespace details
} // namespace commom

#endif
