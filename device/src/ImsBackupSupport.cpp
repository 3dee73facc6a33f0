#include "ImsBackupSupport.h"

#include <cstdlib>

namespace quelt {
namespace ims {
namespace backuper {

using common::Incident;

const char SOURCE[] = "src/ImsDeviceBackuper";

void fail(Incident &incident, const char *function, uint32_t line, const std::string &message, int64_t code)
{
    incident.set(code, message, SOURCE, function, line);
}

void fail(Incident &incident, const char *function, uint32_t line, ImsErrata::Category category, int code)
{
    fail(incident, function, line, ImsErrata::translate(category, code));
}

std::string mb2Text(int code)
{
    return ImsErrata::translate(ImsErrata::MOBILEBACKUP2, code);
}

plist_t arrayItem(plist_t message, uint32_t index)
{
    if (plist_get_node_type(message) != PLIST_ARRAY || index >= plist_array_get_size(message))
        return nullptr;
    return plist_array_get_item(message, index);
}

bool stringOf(plist_t node, std::string &text)
{
    if (plist_get_node_type(node) != PLIST_STRING)
        return false;
    char *value = nullptr;
    plist_get_string_val(node, &value);
    text = value != nullptr ? value : "";
    std::free(value);
    return true;
}

} // namespace backuper
} // namespace ims
} // namespace quelt
