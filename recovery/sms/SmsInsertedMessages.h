#ifndef QUELT_SQLITE_ISMS_SMSINSERTEDMESSAGES_H
#define QUELT_SQLITE_ISMS_SMSINSERTEDMESSAGES_H

#include "sms/SmsMessage.h"

#include <unordered_map>
#include <vector>

namespace quelt {
namespace sqlite {
namespace isms {

// What went into the messages table of the SMS result database, for one
// database at a time (the one initialized last): each handle's messages and
// carved messages, and every message's date. The handle table's counts and
// the search for duplicates then need no pass over every message. Used
// under SmsTargetDbDao's lock.
class InsertedMessages {
public:
    struct Counts {
        long long messages = 0;
        long long carved = 0;
    };

    void start(void *db);
    void stop(void *db);
    bool kept(void *db) const { return db && db_ == db; }
    // A message just inserted into db; one without a handle counts for
    // none, one without a date has none kept.
    void add(void *db, const SmsMessage &message);
    // A message taken out of db again; its date, if shared, stays shared.
    void forget(void *db, bool hasHandle, long long handleId, bool carved);
    const std::unordered_map<long long, Counts> &byHandle() const { return byHandle_; }
    // The dates of two messages or more, each once; the dates are then let
    // go, as nothing else needs them.
    std::vector<long long> takeSharedDates();

private:
    void *db_ = nullptr;
    std::unordered_map<long long, Counts> byHandle_;
    std::vector<long long> dates_;
};

} // namespace isms
} // namespace sqlite
} // namespace quelt

#endif
