#ifndef LOOMFIX_RESULTS_CHATPAGEWRITER_H
#define LOOMFIX_RESULTS_CHATPAGEWRITER_H

#include <QObject>
#include <QPointer>
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class QWebEngineView;

// Writes a chat page into a file on a thread of its own and loads the file
// into a web view once it is written, so the user-interface thread never
// waits for a page writer. One page is written at a time, since a page has
// one file that every chat overwrites. Only the newest request counts: one made while
// another waits replaces it, and a page that ends after a newer request was
// made is not shown.
class ChatPageWriter : public QObject {
    Q_OBJECT
public:
    // Writes a page into the file of the path it is given.
    using Write = std::function<void(const std::string &file)>;

    ChatPageWriter(QWebEngineView *view, QObject *parent);
    ~ChatPageWriter() override;

    // Empties the file, then writes it off the user-interface thread; the
    // view shows an empty page when the file cannot be written.
    void show(const QString &file, Write write);
    // Drops the requests not shown yet and empties the view at once.
    void blank();

signals:
    // The newest request's page, or an empty one, was put into the view.
    void shown();

private:
    void run();
    void deliver(std::uint64_t request, const QString &file, bool written);

    QPointer<QWebEngineView> view;
    std::uint64_t newest = 0; // user-interface thread only

    struct Request {
        std::uint64_t number = 0;
        QString file;
        Write write;
    };
    std::mutex lock; // guards waiting, stopping
    std::condition_variable wake;
    Request waiting; // no request waits while its write is empty
    bool stopping = false;
    std::thread worker; // last: it starts once the fields above exist
};

#endif
