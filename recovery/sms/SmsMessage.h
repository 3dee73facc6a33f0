#ifndef QUELT_SQLITE_ISMS_SMSMESSAGE_H
#define QUELT_SQLITE_ISMS_SMSMESSAGE_H

#include "carve/Entity.h"
#include "carve/Record.h"
#include "sms/SmsEntityField.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Columns of a message row in table order (the attributed body aside): type,
// stem, valid bit, column of the phone's message table, filled from a carved
// record by name. The dates keep the stored 64-bit value: seconds since 2001
// on older phones, nanoseconds since 2001 on newer ones.
#define QUELT_SMS_MESSAGE_FIELDS(X)                                                                \
    X(long long, RowId, 0, "ROWID", false)                                                         \
    X(std::string, Guid, 1, "guid", true)                                                          \
    X(std::string, Text, 2, "text", true)                                                          \
    X(int, Replace, 3, "replace", true)                                                            \
    X(std::string, ServiceCenter, 4, "service_center", false)                                      \
    X(long long, HandleId, 5, "handle_id", true)                                                   \
    X(std::string, Subject, 6, "subject", true)                                                    \
    X(std::string, Country, 7, "country", true)                                                    \
    X(int, Version, 9, "version", true)                                                            \
    X(int, Type, 10, "type", true)                                                                 \
    X(std::string, Service, 11, "service", true)                                                   \
    X(std::string, Account, 12, "account", true)                                                   \
    X(std::string, AccountGuid, 13, "account_guid", true)                                          \
    X(int, Error, 14, "error", true)                                                               \
    X(long long, Date, 15, "date", true)                                                           \
    X(long long, DateRead, 16, "date_read", true)                                                  \
    X(long long, DateDelivered, 17, "date_delivered", true)                                        \
    X(int, IsDelivered, 18, "is_delivered", true)                                                  \
    X(int, IsFinished, 19, "is_finished", true)                                                    \
    X(int, IsEmote, 20, "is_emote", true)                                                          \
    X(int, IsFromMe, 21, "is_from_me", true)                                                       \
    X(int, IsEmpty, 22, "is_empty", true)                                                          \
    X(int, IsDelayed, 23, "is_delayed", true)                                                      \
    X(int, IsAutoReply, 24, "is_auto_reply", true)                                                 \
    X(int, IsPrepared, 25, "is_prepared", true)                                                    \
    X(int, IsRead, 26, "is_read", true)                                                            \
    X(int, IsSystemMessage, 27, "is_system_message", true)                                         \
    X(int, IsSent, 28, "is_sent", true)                                                            \
    X(int, HasDdResults, 29, "has_dd_results", true)                                               \
    X(int, IsServiceMessage, 30, "is_service_message", true)                                       \
    X(int, IsForward, 31, "is_forward", true)                                                      \
    X(int, WasDowngraded, 32, "was_downgraded", true)                                              \
    X(int, IsArchive, 33, "is_archive", false)                                                     \
    X(int, CacheHasAttachments, 34, "cache_has_attachments", true)                                 \
    X(std::string, CacheRoomnames, 35, "cache_roomnames", false)                                   \
    X(int, WasDataDetected, 36, "was_data_detected", false)                                        \
    X(int, WasDeduplicated, 37, "was_deduplicated", false)                                         \
    X(int, IsAudioMessage, 38, "is_audio_message", false)                                          \
    X(int, IsPlayed, 39, "is_played", false)                                                       \
    X(long long, DatePlayed, 40, "date_played", false)                                             \
    X(int, ItemType, 41, "item_type", false)                                                       \
    X(int, OtherHandle, 42, "other_handle", false)                                                 \
    X(std::string, GroupTitle, 43, "group_title", false)                                           \
    X(int, GroupActionType, 44, "group_action_type", false)                                        \
    X(int, ShareStatus, 45, "share_status", false)                                                 \
    X(int, ShareDirection, 46, "share_direction", false)                                           \
    X(int, IsExpirable, 47, "is_expirable", false)                                                 \
    X(int, ExpireState, 48, "expire_state", false)                                                 \
    X(int, MessageActionType, 49, "message_action_type", false)                                    \
    X(int, MessageSource, 50, "message_source", false)

namespace quelt {
namespace sqlite {
namespace isms {

// One row of a message database's message table, read live or carved.
class SmsMessage : public Entity {
public:
    explicit SmsMessage(unsigned short obtainWay) : Entity(obtainWay) {}

    // A carved message filled from the record; the texts of a record that is
    // no live cell are washed.
    static std::shared_ptr<SmsMessage> translate(const Record &record);
    // The columns of the phone's table that a row is filled from, as the
    // phone names them.
    static const std::vector<std::string> &columns();

    // Row id in the result database; not a column, so it has no valid bit.
    long long getRcSmsId() const { return rcSmsId_; }
    void setRcSmsId(long long rcSmsId) { rcSmsId_ = rcSmsId; }

    QUELT_SMS_MESSAGE_FIELDS(QUELT_SMS_DECLARE_FIELD)
    QUELT_SMS_DECLARE_FIELD(std::shared_ptr<char>, AttributedBody, 8, "attributedBody", false)
    QUELT_SMS_DECLARE_FIELD(unsigned, PageNumber, 52, "", false)
    QUELT_SMS_DECLARE_FIELD(unsigned, PageOffset, 53, "", false)

private:
    long long rcSmsId_ = 0;
};

std::ostream &operator<<(std::ostream &out, const SmsMessage &message);

} // namespace isms
} // namespace sqlite
} // namespace quelt

#endif
