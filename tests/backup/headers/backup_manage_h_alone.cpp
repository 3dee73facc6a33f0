// Compiles backup_manage.h alone, without the recovery library on the include path.
#include "backup_manage.h"
