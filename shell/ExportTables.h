#ifndef LOOMFIX_SHELL_EXPORTTABLES_H
#define LOOMFIX_SHELL_EXPORTTABLES_H

#include <QString>
#include <vector>

#include "RecordItems.h"

// The record tables of an export: one UTF-8 HTML file on one line holding a
// table with a header row and one row per item given, in order; it names no
// style sheet, script or picture. Every cell is escaped, so a record's text
// always stays text. An earlier file of the path is replaced. False when the
// file could not be opened or not completely written.
bool writeContactsTable(const QString &path, const std::vector<ConnectDataItem> &items);
bool writeNotesTable(const QString &path, const std::vector<NotesDataItem> &items);
bool writeCalendarTable(const QString &path, const std::vector<CalendarDataItem> &items);
bool writeRemindersTable(const QString &path, const std::vector<RemindersDataItem> &items);
bool writeSafariTable(const QString &path, const std::vector<SafariDataItem> &items);

#endif
