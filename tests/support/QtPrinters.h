#ifndef LOOMFIX_TESTS_QTPRINTERS_H
#define LOOMFIX_TESTS_QTPRINTERS_H

#include <QString>
#include <ostream>

// Failure messages show Qt texts as UTF-8 (lists of them too).
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

#endif
