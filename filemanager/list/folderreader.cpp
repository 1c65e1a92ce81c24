#include "folderreader.h"

#include "settings.h"

#include <QPainter>
#include <QWidget>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {
int waitMs = 50;
}

struct FolderReader::Run {
    std::atomic<bool> stop {false};
    std::mutex mutex;
    std::condition_variable doneChanged;
    bool done = false;
    DirLister::Listing result;
};

FolderReader::FolderReader(QObject *parent) : QObject(parent) { }

FolderReader::~FolderReader()
{
    abandon();
}

void FolderReader::setWaitMs(int ms)
{
    waitMs = std::max(0, ms);
}

void FolderReader::start(const QString &key, Job job)
{
    launch(std::move(job));
    m_key = key;
}

void FolderReader::launch(Job job)
{
    abandon();
    auto run = std::make_shared<Run>();
    m_run = run;
    // The thread never outlives the reader (abandon joins it), so it may post to it.
    m_thread = std::thread([this, run, job = std::move(job)] {
        DirLister::Listing listing = job(run->stop);
        {
            const std::lock_guard lock(run->mutex);
            run->result = std::move(listing);
            run->done = true;
        }
        run->doneChanged.notify_all();
        QMetaObject::invokeMethod(
            this, [this, run] { finish(run); }, Qt::QueuedConnection);
    });
}

bool FolderReader::read(Job job, const QString &key)
{
    // Only a listing begun by start() is taken over: one that read() began may be older
    // than what the caller now asks for (a folder listed again after a command).
    if (key.isEmpty() || !m_run || key != m_key)
        launch(std::move(job));
    m_key.clear();
    const std::shared_ptr<Run> run = m_run;
    if (waitMs == 0)
        return false;
    std::unique_lock lock(run->mutex);
    if (!run->doneChanged.wait_for(lock, std::chrono::milliseconds(waitMs),
                                   [&] { return run->done; }))
        return false;
    m_result = std::move(run->result);
    lock.unlock();
    m_thread.join();
    m_run.reset();
    return true;
}

DirLister::Listing FolderReader::takeResult()
{
    return std::exchange(m_result, {});
}

void FolderReader::abandon()
{
    if (m_run)
        m_run->stop = true;
    m_run.reset();
    m_key.clear();
    // A stopped listing ends within one share of entries.
    if (m_thread.joinable())
        m_thread.join();
}

void FolderReader::finish(const std::shared_ptr<Run> &run)
{
    if (run != m_run)
        return; // abandoned, or already taken by read()
    if (!m_key.isEmpty())
        return; // begun by start(): kept for the read() that takes it over
    if (m_thread.joinable())
        m_thread.join();
    m_run.reset();
    DirLister::Listing listing;
    {
        const std::lock_guard lock(run->mutex);
        listing = std::move(run->result);
    }
    emit ready(listing);
}

QString FolderReader::readingText()
{
    return CN("Reading folder...  ");
}

void ReadingLine::set(QWidget *viewport, bool on)
{
    if (m_on == on)
        return;
    m_on = on;
    viewport->update();
}

void ReadingLine::paint(QWidget *viewport) const
{
    if (!m_on)
        return;
    QPainter p(viewport);
    p.drawText(m_x, 19, FolderReader::readingText());
}
