#include "gifmovie.h"

#include <QLabel>
#include <QPixmap>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// The next frame of the stream, from the first again after the last; an empty frame when
// the file cannot be read any more.
GifStream::Frame nextFrame(GifStream &stream)
{
    GifStream::Frame frame;
    if (stream.next(&frame) || (stream.rewind() && stream.next(&frame)))
        return frame;
    return GifStream::Frame {};
}

} // namespace

GifMovie::GifMovie(const QString &path, QSize size, QLabel *label, QObject *parent)
    : QObject(parent), m_label(label), m_stream(std::make_shared<GifStream>())
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &GifMovie::due);
    connect(&m_watcher, &QFutureWatcher<GifStream::Frame>::finished, this, &GifMovie::decoded);
    // The first task opens the file and reads the first frame again, for its delay.
    const std::shared_ptr<GifStream> stream = m_stream;
    m_watcher.setFuture(QtConcurrent::run([stream, path, size] {
        GifStream::Frame frame;
        if (!stream->open(path, size) || !stream->next(&frame))
            return GifStream::Frame {};
        return frame;
    }));
}

GifMovie::~GifMovie()
{
    // A frame still being decoded finishes on its own; the stream goes with its task.
    m_watcher.disconnect(this);
}

void GifMovie::decodeNext()
{
    const std::shared_ptr<GifStream> stream = m_stream;
    m_watcher.setFuture(QtConcurrent::run([stream] { return nextFrame(*stream); }));
}

void GifMovie::decoded()
{
    const GifStream::Frame frame = m_watcher.result();
    if (frame.image.isNull())
        return; // the file broke: the frame shown stays
    if (m_first) {
        m_first = false;
        m_timer.start(frame.delayMs);
        decodeNext();
        return;
    }
    m_next = frame;
    m_haveNext = true;
    if (m_due)
        due();
}

void GifMovie::due()
{
    if (!m_haveNext) {
        m_due = true; // shown as soon as it is decoded
        return;
    }
    m_due = false;
    m_haveNext = false;
    show(m_next);
    m_timer.start(m_next.delayMs);
    decodeNext();
}

void GifMovie::show(const GifStream::Frame &frame)
{
    m_label->setPixmap(QPixmap::fromImage(frame.image));
    ++m_shown;
}
