#ifndef LOOMFIX_BACKUP_GETCONTENT_H
#define LOOMFIX_BACKUP_GETCONTENT_H

#include <QString>

// The text of s with every "<...>" tag and every stray "<" or ">" part cut out.
QString getContent(const QString &s);

#endif
