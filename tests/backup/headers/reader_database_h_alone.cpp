// Compiles reader_database.h alone, without the recovery library on the include path.
#include "reader_database.h"
