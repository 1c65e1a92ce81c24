#pragma once

#include "dirlister.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

// Lists a folder on a thread of its own, so that a window goes on painting, ticking and
// taking keys while a huge folder is read. read() waits a little for the listing: a folder
// read within that time is done when read() returns, as if it had been read in place;
// a longer one arrives later through ready(). A new read() or abandon() drops the
// listing under way: its result never arrives.
class QWidget;

class FolderReader : public QObject {
    Q_OBJECT
public:
    using Job = std::function<DirLister::Listing(const std::atomic<bool> &stop)>;

    explicit FolderReader(QObject *parent = nullptr);
    ~FolderReader() override;

    // True when the listing finished within the wait; result() then holds it. A listing
    // that start() began under the same key is taken over instead of read again.
    bool read(Job job, const QString &key = QString());
    // Begins reading without waiting: the folder is read while the caller does other work
    // (a window builds itself), and the read() of the same key that follows finds it done.
    void start(const QString &key, Job job);
    DirLister::Listing takeResult();
    void abandon();
    bool busy() const { return bool(m_run); }

    // How long read() waits before the listing goes on without the caller (50 ms: a key
    // pressed meanwhile is answered within that time); tests set 0 to make every listing
    // arrive through ready().
    static void setWaitMs(int ms);

    // The line an empty list shows while its folder is read.
    static QString readingText();

signals:
    void ready(const DirLister::Listing &listing);

private:
    struct Run;
    void launch(Job job);
    void finish(const std::shared_ptr<Run> &run);

    std::shared_ptr<Run> m_run;
    std::thread m_thread;
    QString m_key;
    DirLister::Listing m_result;
};

// The reading line of a list, painted at x on the list's viewport while it is on.
class ReadingLine {
public:
    explicit ReadingLine(int x) : m_x(x) { }
    bool on() const { return m_on; }
    void set(QWidget *viewport, bool on); // repaints when it changes
    void paint(QWidget *viewport) const;

private:
    int m_x;
    bool m_on = false;
};
