#include "ExportNames.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

// Below the 255 bytes that file systems allow in one name, leaving room for
// a repeat number and a suffix.
const int MAX_COMPONENT_BYTES = 200;

QString shortened(const QString &name)
{
    if (name.toUtf8().size() <= MAX_COMPONENT_BYTES)
        return name;
    // Every character takes at least one byte.
    QString cut = name.left(MAX_COMPONENT_BYTES);
    while (cut.toUtf8().size() > MAX_COMPONENT_BYTES)
        cut.chop(1);
    // Never keep half of a surrogate pair.
    if (!cut.isEmpty() && cut.at(cut.size() - 1).isHighSurrogate())
        cut.chop(1);
    return cut;
}

} // namespace

QString safeFileComponent(const QString &name)
{
    static const QRegularExpression unsafe(QStringLiteral("[/\\\\\\x00-\\x1f\\x7f]"));
    QString safe = name;
    safe.replace(unsafe, QStringLiteral("_"));
    if (safe.isEmpty())
        safe = QStringLiteral("_");
    return shortened(safe);
}

QString ExportNames::claim(const QString &name, const QString &suffix)
{
    return unique(safeFileComponent(name), suffix);
}

QString ExportNames::claimCopy(const QString &path)
{
    const int slash = std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
    const QString last = path.mid(slash + 1);
    if (last.isEmpty() || last == "." || last == "..")
        return QString();
    const QString safe = safeFileComponent(last);
    // The number goes before the suffix; a leading dot starts no suffix.
    const int dot = safe.lastIndexOf('.');
    if (dot <= 0)
        return unique(safe, QString());
    return unique(safe.left(dot), safe.mid(dot));
}

QString ExportNames::unique(const QString &stem, const QString &suffix)
{
    QString name = stem + suffix;
    // Numbering goes on where the last repeat of this name stopped.
    int &repeat = lastRepeat[name.toCaseFolded()];
    while (taken.contains(name.toCaseFolded())) {
        repeat = std::max(repeat, 1) + 1;
        name = stem + QString("(%1)").arg(repeat) + suffix;
    }
    taken.insert(name.toCaseFolded());
    return name;
}
