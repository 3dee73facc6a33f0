#ifndef QUELT_IMS_IMSBACKUPSUPPORT_H
#define QUELT_IMS_IMSBACKUPSUPPORT_H

#include "ImsErrata.h"
#include "common/Incident.h"

#include <plist/plist.h>

#include <cstdint>
#include <string>

namespace quelt {
namespace ims {
namespace backuper {

// What the sources of the device backuper share (ImsDeviceBackuper.cpp,
// ImsDeviceLink.cpp, ImsFileTransfer.cpp, ImsWireFraming.cpp).

// The source of every incident and log line of the backuper, whichever of its
// files makes it: the backup log and its readers know the backuper by it.
extern const char SOURCE[];

// Apple times count from 2001-01-01 00:00:00 UTC.
const int64_t APPLE_EPOCH = 978307200;
// Items of a device-link message: its name, then its arguments.
const uint32_t FIRST_ARGUMENT = 1;
const uint32_t SECOND_ARGUMENT = 2;
// The device-link status of an answer that carries a failure.
const int STATUS_FAILED = -1;

void fail(common::Incident &incident, const char *function, uint32_t line, const std::string &message,
          int64_t code = common::Incident::FAIL_GENERAL);
void fail(common::Incident &incident, const char *function, uint32_t line, ImsErrata::Category category, int code);
std::string mb2Text(int code);

// Item index of an array node; null for another node or an index past its end.
plist_t arrayItem(plist_t message, uint32_t index);
// The text of a string node; false for any other node.
bool stringOf(plist_t node, std::string &text);

} // namespace backuper
} // namespace ims
} // namespace quelt

#endif
