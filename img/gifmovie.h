#pragma once

#include "gifstream.h"

#include <QFutureWatcher>
#include <QObject>
#include <QTimer>
#include <memory>

class QLabel;

// Plays a GIF on a label at the size it is shown, frame after frame for as long as the
// movie lives, looping at the end. Each frame is decoded (GifStream) on a worker thread
// while the one before is shown, so that a large GIF never holds the window.
class GifMovie : public QObject {
    Q_OBJECT
public:
    // The label shows the first frame already; the movie goes on from there.
    GifMovie(const QString &path, QSize size, QLabel *label, QObject *parent = nullptr);
    ~GifMovie() override;

    int framesShown() const { return m_shown; }

private:
    void decodeNext();
    void decoded();
    void due();
    void show(const GifStream::Frame &frame);

    QLabel *m_label;
    std::shared_ptr<GifStream> m_stream;
    QFutureWatcher<GifStream::Frame> m_watcher;
    QTimer m_timer;
    GifStream::Frame m_next;
    bool m_haveNext = false;
    bool m_due = false;
    bool m_first = true; // the first task opens the stream and passes the first frame
    int m_shown = 0;
};
