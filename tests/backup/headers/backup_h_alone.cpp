// Compiles backup.h alone, without the recovery library on the include path.
#include "backup.h"
