#ifndef LOOMFIX_RESULTS_QQMODEL_H
#define LOOMFIX_RESULTS_QQMODEL_H

#include <QMetaType>
#include <QString>
#include <QtGlobal>

// One friend or group of a QQ account as its list shows it.
struct QQModelItem {
    QString name;        // the number in decimal when the reader gave no name
    QString lastTime;    // newest message, "%Y-%m-%d %H:%M:%S"; empty when none
    QString countText;   // "12", or "12(3)" with 3 deleted messages
    QString extraText;   // the reader's second text, kept as given
    QString headImgPath; // the avatar in the head-image cache
    qint64 uin = 0;      // friend number or group number
    int check = 0;       // 0 unticked, 2 ticked
    int chatCount = 0;
    bool deleted = false; // the conversation has deleted messages
};
Q_DECLARE_METATYPE(QQModelItem)

#endif
