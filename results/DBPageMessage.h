#ifndef LOOMFIX_RESULTS_DBPAGEMESSAGE_H
#define LOOMFIX_RESULTS_DBPAGEMESSAGE_H

#include <QString>
#include <QWidget>
#include <memory>

#include "FilterListPage.h"
#include "app_message.h"

class ChatPageWriter;
class QWebEngineView;
class ResultSource;
class Ui_message_title;

// Conversations sort by their date text, newest first; the search looks at
// the name only; the hide box keeps the conversations with deleted messages.
struct TextmsgRules {
    static bool before(const TextmsgDataItem &a, const TextmsgDataItem &b) { return b.lastDate < a.lastDate; }
    static bool contains(const TextmsgDataItem &item, const QString &text)
    {
        return item.name.contains(text, Qt::CaseSensitive);
    }
    static bool marked(const TextmsgDataItem &item) { return item.deleted; }
};

using TextmsgModel = FilterListModel<TextmsgDataItem, TextmsgRules>;

// A conversation row: the tick box, the name, the date and the message count.
class TextmsgItemDelegate : public FilterItemDelegate<TextmsgDataItem, TextmsgRules> {
public:
    using FilterItemDelegate::FilterItemDelegate;
    RowLayout layoutRow(const QRect &row, const QModelIndex &index) const override;
};

// The name of the conversation shown, above its page.
class message_title : public QWidget {
    Q_OBJECT
public:
    explicit message_title(QWidget *parent = nullptr);
    ~message_title() override;
    void resizeWidth(int width);
    void updateTitle(const TextmsgDataItem *item);
    void clearTitle();

    const std::unique_ptr<Ui_message_title> ui;
};

// Category page 1: the message conversations. The conversation shown is
// written by the backup's page writer into one file of the data folder, off
// the user-interface thread, and loaded from there; the title names it at
// once.
class DBPageMessage : public FilterListPage {
    Q_OBJECT
public:
    explicit DBPageMessage(ResultSource &source, QWidget *parent = nullptr);
    // Lists every conversation of the result store and shows the newest.
    void updateUI();
    // Empties the list and the search box, and the title and the web view:
    // nothing of the last backup stays on the page.
    void clearData();
    // Fits the page to the width beside the category list, its title to the
    // detail side and the rows to their contents.
    void resize();
    // The file every conversation shown is written into.
    QString conversationFile() const;

    TextmsgModel *const model;
    message_title *const title;
    QWebEngineView *const web;

public slots:
    void tableItemClick(const QModelIndex &index);

signals:
    // The conversation asked for last, or an empty page, is in the web view.
    void chatShown();

protected:
    void showRecord(const QModelIndex &index) override { tableItemClick(index); }

private:
    ResultSource &source;
    ChatPageWriter *const writer;
};

#endif
