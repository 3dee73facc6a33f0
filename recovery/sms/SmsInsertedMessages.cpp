#include "sms/SmsInsertedMessages.h"

#include "sms/SmsTargetDbDao.h"

#include <algorithm>

namespace quelt {
namespace sqlite {
namespace isms {

void InsertedMessages::start(void *db)
{
    db_ = db;
    byHandle_.clear();
    std::vector<long long>().swap(dates_);
}

void InsertedMessages::stop(void *db)
{
    if (db_ == db)
        start(nullptr);
}

void InsertedMessages::add(void *db, const SmsMessage &message)
{
    if (!kept(db))
        return;
    if (message.hasDate())
        dates_.push_back(SmsTargetDbDao::toSeconds(message.getDate()));
    if (!message.hasHandleId())
        return;
    Counts &counts = byHandle_[message.getHandleId()];
    ++counts.messages;
    if (message.getObtainWay() == Entity::OBTAIN_WAY_SEEKED)
        ++counts.carved;
}

void InsertedMessages::forget(void *db, bool hasHandle, long long handleId, bool carved)
{
    auto counted = byHandle_.find(handleId);
    if (!kept(db) || !hasHandle || counted == byHandle_.end())
        return;
    --counted->second.messages;
    if (carved)
        --counted->second.carved;
}

std::vector<long long> InsertedMessages::takeSharedDates()
{
    std::vector<long long> dates;
    dates.swap(dates_);
    std::sort(dates.begin(), dates.end());
    std::vector<long long> shared;
    for (size_t i = 1; i < dates.size(); ++i)
        if (dates[i] == dates[i - 1] && (shared.empty() || shared.back() != dates[i]))
            shared.push_back(dates[i]);
    return shared;
}

} // namespace isms
} // namespace sqlite
} // namespace quelt
