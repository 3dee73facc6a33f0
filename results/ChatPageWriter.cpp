#include "ChatPageWriter.h"

#include <QUrl>
#include <QWebEngineView>

#include "ResultFiles.h"

ChatPageWriter::ChatPageWriter(QWebEngineView *view, QObject *parent)
    : QObject(parent), view(view), worker([this] { run(); })
{
}

// A page being written is finished first: a writer cannot be cut off.
ChatPageWriter::~ChatPageWriter()
{
    {
        std::lock_guard<std::mutex> hold(lock);
        stopping = true;
        waiting = Request();
    }
    wake.notify_one();
    worker.join();
}

void ChatPageWriter::show(const QString &file, Write write)
{
    {
        std::lock_guard<std::mutex> hold(lock);
        waiting = Request{++newest, file, std::move(write)};
    }
    wake.notify_one();
}

void ChatPageWriter::blank()
{
    {
        std::lock_guard<std::mutex> hold(lock);
        waiting = Request();
    }
    ++newest;
    if (view)
        view->setHtml(QString());
    emit shown();
}

void ChatPageWriter::run()
{
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
        wake.wait(hold, [this] { return stopping || waiting.write; });
        if (stopping)
            return;
        Request request = std::move(waiting);
        waiting = Request();
        hold.unlock();
        const bool written = emptyPageFile(request.file);
        if (written)
            request.write(request.file.toUtf8().toStdString());
        // The writer's captures (the backup among them) are let go before
        // the page is shown.
        request.write = nullptr;
        QMetaObject::invokeMethod(
            this, [this, number = request.number, file = request.file, written] { deliver(number, file, written); },
            Qt::QueuedConnection);
        hold.lock();
    }
}

void ChatPageWriter::deliver(std::uint64_t request, const QString &file, bool written)
{
    if (request != newest || !view)
        return;
    if (written)
        view->load(QUrl::fromLocalFile(file));
    else
        view->setHtml(QString());
    emit shown();
}
