// Compiles report_channel.h alone, without the recovery library on the include path.
#include "report_channel.h"
