#ifndef LOOMFIX_RESULTS_TILEPICTURES_H
#define LOOMFIX_RESULTS_TILEPICTURES_H

#include <QByteArray>
#include <QCache>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QSize>
#include <QString>
#include <QThreadPool>

// The pictures of grid tiles at tile size, decoded on worker threads and
// kept. A tile asks with find: a picture not decoded yet is queued and the
// tile paints without it; ready tells when one has arrived. Pictures are
// keyed by their file path or their bytes, never by a grid cell, so a page
// switch or a model reset cannot put one picture into another item's tile.
//
// Only the thread that owns this object calls it; the workers only decode
// and hand their result back through a queued signal.
class TilePictures : public QObject {
    Q_OBJECT
public:
    // Pictures kept, each of the same tile size (and so the same cost): two
    // pages of tiles.
    static constexpr int KEPT_PICTURES = 1000;

    // Decodes pictures to size, which must be valid.
    explicit TilePictures(const QSize &size, QObject *parent = nullptr);
    ~TilePictures() override;

    // The picture from bytes when there are any, else from the file at path.
    // Returns null while it is decoding; a null pixmap when it cannot be
    // read, so that a broken file is not read again either. The pointer is
    // valid until the next call.
    const QPixmap *find(const QByteArray &bytes, const QString &path);
    // Forgets the decoding not begun yet, as for tiles no longer shown.
    void skipQueued();
    // Forgets every picture, decoded or not: the files may have changed.
    void dropAll();
    // Whether a picture asked for has not arrived yet.
    bool decoding() const { return !waiting.isEmpty(); }

    // The picture at path or in bytes as a tile of size shows it, or a null
    // image when it cannot be read. Large pictures are decoded straight to
    // size; smaller ones whole, for the caller to scale as any pixmap.
    static QImage decode(const QByteArray &bytes, const QString &path, const QSize &size);

signals:
    void ready();
    // From a worker: the decoded picture of key for the generation it was
    // asked in.
    void decoded(quint64 generation, const QByteArray &key, const QImage &picture);

private:
    void take(quint64 generation, const QByteArray &key, const QImage &picture);

    const QSize size;
    // The picture of a tile with nothing to show.
    const QPixmap none;
    QThreadPool workers;
    QCache<QByteArray, QPixmap> pictures;
    QSet<QByteArray> waiting;
    // Raised by dropAll: pictures decoded before it are not taken.
    quint64 generation = 0;
    // Later requests go first: the tiles shown last are the ones in view.
    int nextPriority = 0;
};

#endif
