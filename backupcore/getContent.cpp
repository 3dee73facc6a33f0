#include "getContent.h"

// Removes each "<...>" pair in turn, a lone ">" with what precedes it and a
// lone "<" with what follows it; a ">" before the first "<" stops the work.
// A loop, not recursion: a text from a backup may hold any number of tags.
QString getContent(const QString &text)
{
    QString s = text;
    for (;;) {
        const int open = s.indexOf('<');
        const int close = s.indexOf('>');
        if (open < 0 && close < 0)
            return s;
        if (open >= 0 && close >= 0) {
            if (open > close)
                return s;
            s = s.left(open) + s.mid(close + 1);
        } else if (close >= 0) {
            s = s.mid(close + 1);
        } else {
            s = s.left(open);
        }
    }
}
