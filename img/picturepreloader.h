#pragma once

#include "pictureloader.h"

#include <QFuture>
#include <QList>
#include <QThreadPool>
#include <functional>

// Decodes the pictures the viewer will show next while one is shown, one at a time on a
// thread of its own, so that paging at a reading pace finds the next picture decoded.
class PicturePreloader {
public:
    // Loads the picture numbered index; called on the preloader's thread as well.
    using Load = std::function<LoadedPicture(int index)>;

    explicit PicturePreloader(Load load);
    ~PicturePreloader();
    PicturePreloader(const PicturePreloader &) = delete;
    PicturePreloader &operator=(const PicturePreloader &) = delete;

    // The picture: the one decoded ahead (waiting for it when it is still being decoded),
    // or else decoded now.
    LoadedPicture take(int index);
    // Decodes these ahead, in this order; any other still waiting is dropped.
    void keepAhead(const QList<int> &indexes);
    // True when the picture has been decoded ahead and waits to be taken.
    bool ready(int index) const;

private:
    struct Ahead {
        int index;
        QFuture<LoadedPicture> future;
    };

    Load m_load;
    QThreadPool m_pool;
    QList<Ahead> m_ahead;
};
