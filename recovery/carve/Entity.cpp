#include "carve/Entity.h"

namespace quelt {
namespace sqlite {

Entity::Entity(unsigned short obtainWay) : obtainWay_(obtainWay) {}

Entity::Entity(const Entity &other)
    : obtainWay_(other.obtainWay_), validFlags_(other.validFlags_), nullFlags_(other.nullFlags_),
      deletedStatus_(other.deletedStatus_)
{
}

Entity &Entity::operator=(const Entity &other)
{
    obtainWay_ = other.obtainWay_;
    validFlags_ = other.validFlags_;
    nullFlags_ = other.nullFlags_;
    deletedStatus_ = other.deletedStatus_;
    return *this;
}

void Entity::reset()
{
    validFlags_ = 0;
    nullFlags_ = 0;
    deletedStatus_ = DELETED_STATUS_UNKNOWN;
}

void Entity::setNullValue(unsigned long long mask)
{
    validFlags_ |= mask;
    nullFlags_ |= mask;
}

void Entity::addAuxiliary(const std::string &key, const std::string &value)
{
    auxiliaries_.insert({key, value});
}

std::string Entity::getAuxiliary(const std::string &key, bool &found) const
{
    auto it = auxiliaries_.find(key);
    found = it != auxiliaries_.end();
    return found ? it->second : std::string();
}

} // namespace sqlite
} // namespace quelt
