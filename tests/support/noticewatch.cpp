/*
 * Observes the busy notice through an event filter on the application, and builds input that keeps
 * commands busy. The first Show event of a BusyNotice sets the time and text, connects the bar's
 * values to the list and schedules the caller's action.
 */
#include "noticewatch.h"

#include "busynotice.h"
#include "filename.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <fcntl.h>
#include <unistd.h>

NoticeWatch::NoticeWatch(std::function<void(BusyNotice *)> whenShown)
    : m_whenShown(std::move(whenShown))
{
    m_clock.start();
    qApp->installEventFilter(this);
}

NoticeWatch::~NoticeWatch()
{
    qApp->removeEventFilter(this);
}

bool NoticeWatch::eventFilter(QObject *o, QEvent *e)
{
    auto *notice = qobject_cast<BusyNotice *>(o);
    // A negative shownAt means not seen yet, so a notice shown later changes nothing.
    if (notice && e->type() == QEvent::Show && shownAt < 0) {
        shownAt = m_clock.elapsed();
        const auto *w = notice->findChild<QLabel *>(QStringLiteral("BusyNotice_what"));
        const auto *n = notice->findChild<QLabel *>(QStringLiteral("BusyNotice_name"));
        what = w->text() + (n->text().isEmpty() ? QString() : QLatin1Char(' ') + n->text());
        auto *progress = notice->findChild<QProgressBar *>();
        connect(progress, &QProgressBar::valueChanged, this, [this](int v) { bar << v; });
        // Put off to the next turn of the event loop, after the Show event is delivered; dropped
        // if the notice is gone by then.
        if (m_whenShown)
            QTimer::singleShot(0, notice, [this, notice] { m_whenShown(notice); });
    }
    return false;
}

void makeManyLinks(const QString &folder, int count, int fileSize)
{
    QDir().mkpath(folder);
    QFile f(folder + QStringLiteral("/seed"));
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(QByteArray(fileSize, 's')) == fileSize);
    f.close();
    // The links are named seed0, seed1 and so on: a count of 3 leaves four entries, seed included.
    const QByteArray seed = FileName::encode(folder + QStringLiteral("/seed"));
    for (int i = 0; i < count; ++i)
        QVERIFY(::link(seed.constData(), (seed + QByteArray::number(i)).constData()) == 0);
}

void makeSparseFile(const QString &path, qint64 size)
{
    const int fd = ::open(FileName::encode(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    QVERIFY(fd >= 0);
    // Growing the file this way writes no data; the gap reads as zeros.
    QVERIFY(::ftruncate(fd, size) == 0);
    ::close(fd);
}
