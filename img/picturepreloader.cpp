/*
 * Runs the load function ahead of need on a one-thread pool and holds the futures in m_ahead,
 * which the pool's tasks do not touch. keepAhead queues the loads; take hands one out, waiting if
 * need be, or else loads on the caller's thread.
 */
#include "picturepreloader.h"

#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

PicturePreloader::PicturePreloader(Load load) : m_load(std::move(load))
{
    // One picture at a time: decoding two at once would only double the memory it takes.
    m_pool.setMaxThreadCount(1);
}

PicturePreloader::~PicturePreloader()
{
    // Cancelling drops the loads still queued, but one already running goes on to its end, and the
    // wait below lasts that long.
    for (Ahead &a : m_ahead)
        a.future.cancel();
    m_pool.waitForDone();
}

LoadedPicture PicturePreloader::take(int index)
{
    for (qsizetype i = 0; i < m_ahead.size(); ++i) {
        if (m_ahead.at(i).index != index)
            continue;
        // Taken out of the list first, so that the loop below does not cancel the very future
        // waited for.
        QFuture<LoadedPicture> future = m_ahead.takeAt(i).future;
        // Still waiting behind another: that one is not needed first any more.
        for (Ahead &a : m_ahead)
            a.future.cancel();
        m_ahead.clear();
        future.waitForFinished();
        if (future.resultCount() > 0)
            return future.result();
        break;
    }
    return m_load(index);
}

void PicturePreloader::keepAhead(const QList<int> &indexes)
{
    QList<Ahead> kept;
    // With 4 and 2 held, a request for 5 and 4 keeps 4, cancels 2 and queues only 5.
    for (Ahead &a : m_ahead) {
        if (indexes.contains(a.index))
            kept.append(a);
        else
            a.future.cancel();
    }
    for (int index : indexes) {
        const bool known = std::any_of(kept.cbegin(), kept.cend(),
                                       [index](const Ahead &a) { return a.index == index; });
        if (known)
            continue;
        const Load load = m_load;
        kept.append({index, QtConcurrent::run(&m_pool, [load, index](QPromise<LoadedPicture> &p) {
                         if (!p.isCanceled())
                             p.addResult(load(index));
                     })});
    }
    m_ahead = kept;
}

bool PicturePreloader::ready(int index) const
{
    return std::any_of(m_ahead.cbegin(), m_ahead.cend(), [index](const Ahead &a) {
        return a.index == index && a.future.isFinished() && a.future.resultCount() > 0;
    });
}
