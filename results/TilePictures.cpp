#include "TilePictures.h"

#include <QBuffer>
#include <QImageReader>
#include <QRunnable>
#include <QThread>
#include <algorithm>
#include <cassert>

namespace {

// A picture at most this many tiles wide and high is decoded whole and
// scaled as before; a larger one (a camera picture) is decoded straight to
// tile size, which for a JPEG skips most of the work.
const int WHOLE_DECODE_TILES = 4;

} // namespace

TilePictures::TilePictures(const QSize &size, QObject *parent) : QObject(parent), size(size), pictures(KEPT_PICTURES)
{
    assert(size.isValid());
    // One core stays with the user-interface thread.
    workers.setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
    connect(this, &TilePictures::decoded, this, &TilePictures::take, Qt::QueuedConnection);
}

TilePictures::~TilePictures()
{
    // The workers hold this object: none may outlive it.
    workers.clear();
    workers.waitForDone();
}

const QPixmap *TilePictures::find(const QByteArray &bytes, const QString &path)
{
    if (bytes.isEmpty() && path.isEmpty())
        return &none;
    const QByteArray key = bytes.isEmpty() ? 'F' + path.toUtf8() : 'B' + bytes;
    if (const QPixmap *kept = pictures.object(key))
        return kept;
    if (!waiting.contains(key)) {
        waiting.insert(key);
        const quint64 askedIn = generation;
        const QSize tile = size;
        workers.start(QRunnable::create([this, askedIn, key, bytes, path, tile] {
                          emit decoded(askedIn, key, decode(bytes, path, tile));
                      }),
                      nextPriority++);
    }
    return nullptr;
}

void TilePictures::skipQueued()
{
    workers.clear();
    // Pictures still decoding arrive and are kept; those skipped are asked
    // for again when their tiles show.
    waiting.clear();
}

void TilePictures::dropAll()
{
    skipQueued();
    pictures.clear();
    ++generation;
}

void TilePictures::take(quint64 askedIn, const QByteArray &key, const QImage &picture)
{
    if (askedIn != generation)
        return;
    waiting.remove(key);
    // The same scaling as a pixmap decoded whole; a picture decoded at tile
    // size is kept as it is.
    auto *shown = new QPixmap(picture.isNull() ? QPixmap() : QPixmap::fromImage(picture).scaled(size));
    pictures.insert(key, shown);
    emit ready();
}

QImage TilePictures::decode(const QByteArray &bytes, const QString &path, const QSize &size)
{
    QBuffer buffer;
    QImageReader reader;
    if (bytes.isEmpty()) {
        reader.setFileName(path);
    } else {
        buffer.setData(bytes);
        reader.setDevice(&buffer);
    }
    const QSize whole = reader.size();
    if (whole.width() > size.width() * WHOLE_DECODE_TILES || whole.height() > size.height() * WHOLE_DECODE_TILES)
        reader.setScaledSize(size);
    return reader.read();
}
