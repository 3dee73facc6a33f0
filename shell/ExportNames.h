#ifndef LOOMFIX_SHELL_EXPORTNAMES_H
#define LOOMFIX_SHELL_EXPORTNAMES_H

#include <QHash>
#include <QSet>
#include <QString>

// The file names of one export. Names come from the phone and from the
// network, so each becomes one harmless component of the category folder, and
// a name an earlier file of the same export took is numbered: "name(2).html",
// "photo(3).jpg". The same items in the same order get the same names again,
// so a second export into the same folder meets the first one's files.
class ExportNames {
public:
    // The file name for a page or picture called name, with suffix (".html",
    // ".png") added.
    QString claim(const QString &name, const QString &suffix);
    // The file name for a copied file whose name ends path (its last
    // component after "/" or "\"); null when that is empty, "." or "..".
    QString claimCopy(const QString &path);

private:
    QString unique(const QString &stem, const QString &suffix);

    // Case-folded: the folder may lie on a file system that ignores case.
    QSet<QString> taken;
    QHash<QString, int> lastRepeat;
};

// name as one path component: separators and control characters become "_",
// an empty name becomes "_", and a very long one is shortened.
QString safeFileComponent(const QString &name);

#endif
