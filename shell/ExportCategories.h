#ifndef LOOMFIX_SHELL_EXPORTCATEGORIES_H
#define LOOMFIX_SHELL_EXPORTCATEGORIES_H

#include <QString>

#include "ResultCategories.h"

class PhoneCommunication;

// The controller's export of one category: into a folder the user chose, all
// of its items or the ticked ones; false when nothing was started.
using ExportOperation = bool (PhoneCommunication::*)(QString, bool);

// How a category is exported: from which result page, by which operation,
// into which folder under the one the user chose. The account choosers
// export nothing; their chats and attachments are exported from the pages
// they lead to.
struct CategoryExport {
    ResultCategory category;
    int page;
    ExportOperation run;
    const char *folder;
};

const CategoryExport &exportOf(ResultCategory category);
// The export of the category shown on a result page; null for a page that
// exports nothing (the account choosers, the scanning page).
const CategoryExport *exportOfPage(int page);
// The category's folder under chosen, by chosen's real path.
QString exportFolder(ResultCategory category, const QString &chosen);

#endif
