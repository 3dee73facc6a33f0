#ifndef QUELT_SQLITE_ENTITY_H
#define QUELT_SQLITE_ENTITY_H

#include <cstdint>
#include <map>
#include <string>

namespace quelt {
namespace sqlite {

// Base of the row objects built from carved records or live query rows: one
// valid and one null bit per column of the derived class, how the row was
// obtained and whether it was deleted.
class Entity {
public:
    static constexpr uint16_t OBTAIN_WAY_QUERIED = 1;
    static constexpr uint16_t OBTAIN_WAY_SEEKED = 2;
    static constexpr uint16_t DELETED_STATUS_UNKNOWN = 0;
    static constexpr uint16_t DELETED_STATUS_NORMAL = 1;
    static constexpr uint16_t DELETED_STATUS_DELETED = 9;

    explicit Entity(unsigned short obtainWay);
    // Copies leave the auxiliaries behind: a copy starts with none and an
    // assignment keeps its own.
    Entity(const Entity &other);
    Entity &operator=(const Entity &other);

    void reset();
    void setNullValue(unsigned long long mask);
    void setDeletedStatus(unsigned short status) { deletedStatus_ = status; }
    unsigned short getDeletedStatus() const { return deletedStatus_; }
    unsigned short getObtainWay() const { return obtainWay_; }
    unsigned long long getValidFlags() const { return validFlags_; }

    bool isValid(unsigned long long mask) const { return (validFlags_ & mask) == mask; }
    bool isNull(unsigned long long mask) const { return (nullFlags_ & mask) == mask; }
    bool isValidAndNotNull(unsigned long long mask) const { return isValid(mask) && !isNull(mask); }

    void addAuxiliary(const std::string &key, const std::string &value);
    std::string getAuxiliary(const std::string &key, bool &found) const;
    const std::map<std::string, std::string> &getAuxiliaries() const { return auxiliaries_; }

protected:
    std::map<std::string, std::string> auxiliaries_;
    uint16_t obtainWay_;
    unsigned long long validFlags_ = 0;
    unsigned long long nullFlags_ = 0;
    uint16_t deletedStatus_ = DELETED_STATUS_UNKNOWN;
};

} // namespace sqlite
} // namespace quelt

#endif
