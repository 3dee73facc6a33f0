#include "sms/SmsEntityField.h"

#include "carve/Entity.h"

namespace quelt {
namespace sqlite {
namespace isms {

std::vector<std::string> namedColumns(std::initializer_list<const char *> columns)
{
    std::vector<std::string> names;
    for (const char *column : columns) {
        if (*column)
            names.push_back(column);
    }
    return names;
}

void printDeletedStatus(std::ostream &out, unsigned short status)
{
    out << "Status: ";
    if (status == Entity::DELETED_STATUS_UNKNOWN)
        out << "Unknown";
    else if (status == Entity::DELETED_STATUS_NORMAL)
        out << "Normal";
    else if (status == Entity::DELETED_STATUS_DELETED)
        out << "Deleted";
    out << std::endl;
}

} // namespace isms
} // namespace sqlite
} // namespace quelt
