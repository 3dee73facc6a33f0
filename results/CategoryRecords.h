#ifndef LOOMFIX_RESULTS_CATEGORYRECORDS_H
#define LOOMFIX_RESULTS_CATEGORYRECORDS_H

#include "PageRecords.h"

class PageDetailDBWidget;

// The records that a category page of the result page (CategoryPage) hands
// an export; none for any other number.
PageRecords recordsOf(const PageDetailDBWidget &results, int page);

#endif
