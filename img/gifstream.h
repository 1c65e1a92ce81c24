#pragma once

#include "picturestream.h"

#include <memory>
#include <vector>

class QFile;
class QIODevice;
struct GifFileType;

// Decodes a GIF frame by frame with giflib, each row straight into the size it is shown at,
// and lays the frames one over the other there (transparency and the three ways of
// disposing of a frame), so that memory does not grow with the picture: Qt decodes every
// frame whole, 121 MB for a 5500 x 5500 frame and again as much for the frame before.
//
// Shrunk, a frame that covers part of a shown pixel is weighed by the share it covers: at
// the picture's own size the frames are exact, shrunk they are close to the shrunk frames.
class GifStream {
public:
    using Fit = PictureStream::Fit;

    GifStream();
    ~GifStream();
    GifStream(const GifStream &) = delete;
    GifStream &operator=(const GifStream &) = delete;

    static bool isGif(const QByteArray &head);

    // Reads the header from device, which must stay open while the stream is used.
    bool open(QIODevice *device, const Fit &fit);
    // Opens the regular file at path itself, to be shown at target.
    bool open(const QString &path, QSize target);

    QSize ownSize() const { return m_own; }
    QSize size() const { return m_target; }

    struct Frame {
        QImage image; // the frames so far, premultiplied, at size()
        int delayMs = 0; // how long it stays before the next
        bool complete = true; // false when the file broke inside the frame
    };
    // The next frame; false at the end of the file, or when the file broke before it.
    bool next(Frame *frame);
    // True when another frame follows the ones read (the records before it are read).
    bool hasNext();
    // Back to the first frame (only for a stream that opened its file itself).
    bool rewind();

private:
    bool begin();
    void close();
    bool nextImageRecord(); // reads records up to the next image; false at the end
    bool decodeImage(Frame *frame);
    void dispose();
    void weigh(const QRect &source, const std::function<void(size_t at, float keep)> &apply);

    QIODevice *m_device = nullptr;
    std::unique_ptr<QFile> m_file;
    GifFileType *m_gif = nullptr;
    QSize m_own;
    QSize m_target;
    std::vector<int> m_column; // the target column of each source column
    std::vector<int> m_row;
    std::vector<int> m_boxWidth; // source columns in each target column
    std::vector<int> m_boxHeight;
    std::vector<float> m_canvas; // premultiplied red, green, blue, alpha in 0..255
    std::vector<float> m_saved; // the canvas before a frame that is to be taken back
    bool m_imagePending = false; // an image record has been met, its descriptor not read
    // Of the frame that comes next (from its control extension) and of the one shown.
    int m_disposal = 0;
    int m_delay = 0;
    int m_transparent = -1;
    int m_lastDisposal = 0;
    QRect m_lastRect;
};
