// Compiles app.h alone, without the recovery library on the include path.
#include "app.h"
