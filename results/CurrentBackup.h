#ifndef LOOMFIX_RESULTS_CURRENTBACKUP_H
#define LOOMFIX_RESULTS_CURRENTBACKUP_H

#include <memory>

#include "backup.h"

// The backup whose results the result page shows; null when the catalogue
// no longer holds it (or there is no result page).
std::shared_ptr<commom::details::backup> currentBackup();

#endif
