#ifndef LOOMFIX_RESULTS_RECORDITEMS_H
#define LOOMFIX_RESULTS_RECORDITEMS_H

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QtGlobal>
#include <string>
#include <vector>

#include "app_calendar.h"
#include "app_message.h"
#include "app_note.h"
#include "app_safari.h"
#include "chat_records.h"

// The records the result browser's lists and grids hold, each with its tick,
// and which the exports take: those made here and those the readers deliver.
// Every one travels by value in a QVariant.

// One contact as the contacts page lists it.
struct ConnectDataItem {
    QString name;
    QString secondText; // nothing fills or reads it
    int checkState = Qt::Unchecked;
    std::vector<std::string> phones; // UTF-8, in the record's order
    std::string email;               // UTF-8
    int status = 0;                  // 1 a normal record; anything else is drawn red

    static constexpr int NORMAL = 1;
};
Q_DECLARE_METATYPE(ConnectDataItem)

// One friend or group of a QQ account as its list shows it.
struct QQModelItem {
    QString name;        // the number in decimal when the reader gave no name
    QString lastTime;    // newest message, "%Y-%m-%d %H:%M:%S"; empty when none
    QString countText;   // "12", or "12(3)" with 3 deleted messages
    QString extraText;   // the reader's second text, kept as given
    QString headImgPath; // the avatar in the head-image cache
    qint64 uin = 0;      // friend number or group number
    int check = Qt::Unchecked; // or Qt::Checked
    int chatCount = 0;
    bool deleted = false; // the conversation has deleted messages
};
Q_DECLARE_METATYPE(QQModelItem)

// One tile of a picture or attachment grid. This tile serves every picture
// grid; the WeChat prefix is the established name.
struct WchatAttachDataItem {
    // The text under the tile: a picture's 1-based position, or an
    // attachment's file name (whose suffix also picks its icon).
    QString caption;
    // The local file of the picture; empty when the picture is in imageBytes.
    QString filePath;
    QString spare1;
    QString spare2;
    QString spare3;
    // A complete encoded image, or empty.
    QByteArray imageBytes;
    int checkState = Qt::Unchecked;
};
Q_DECLARE_METATYPE(WchatAttachDataItem)

Q_DECLARE_METATYPE(WchatDataItem)

// A record's tick, Qt::Unchecked or Qt::Checked; the QQ row names it check.
template <typename Item>
int tickOf(const Item &item)
{
    return item.checkState;
}
template <typename Item>
void setTick(Item &item, int tick)
{
    item.checkState = tick;
}

inline int tickOf(const QQModelItem &item)
{
    return item.check;
}
inline void setTick(QQModelItem &item, int tick)
{
    item.check = tick;
}

#endif
