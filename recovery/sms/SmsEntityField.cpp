#include "sms/SmsEntityField.h"

#include "carve/Entity.h"

namespace quelt {
namespace sqlite {
namespace isms {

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
