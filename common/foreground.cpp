#include "foreground.h"

#include "busynotice.h"
#include "inputhold.h"
#include "notices.h"
#include "settings.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace {

Foreground *current = nullptr;
// Set once a wait was cut short because the program's event loop is ending (its exit asks
// every loop to return); from then until the main loop has returned no command starts.
bool quitting = false;

void noteQuitting()
{
    static bool connected = false;
    quitting = true;
    if (!connected && QCoreApplication::instance()) {
        connected = true;
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                         [] { quitting = false; });
    }
}

} // namespace

Foreground::Foreground(QWidget *parent, const char *noticeIcon)
    : m_parent(parent), m_icon(noticeIcon)
{
}

Foreground::~Foreground()
{
    delete m_notice.data();
    // The stop is told once the command is gone and its caller has tidied up after it.
    if (m_stopped && !m_quiet && m_reportStop)
        Notices::showDialog(m_parent, stoppedText(m_busy), m_icon);
}

Foreground *Foreground::running()
{
    return current;
}

BusyNotice *Foreground::notice() const
{
    return m_notice.data();
}

QString Foreground::stoppedText(const Busy &busy)
{
    const QString name = busy.name.isEmpty() ? QString() : CN(" [") + busy.name + CN("]");
    return busy.what + name + CN(" stopped");
}

Shell::Result Foreground::run(QWidget *parent, const QString &command, const Busy &busy,
                              const char *noticeIcon)
{
    Foreground wait(parent, noticeIcon);
    return wait.run(command, busy);
}

void Foreground::setSteps(int done, int total)
{
    m_stepsDone = done;
    m_stepsTotal = total;
    refresh();
}

void Foreground::stop(bool quiet)
{
    m_stopped = true;
    m_quiet = m_quiet || quiet;
    if (m_notice)
        m_notice->setStopping();
    if (m_job)
        m_job->stop();
}

Shell::Result Foreground::run(const QString &command, const Busy &busy, QByteArray *output)
{
    if (output)
        output->clear();
    Shell::Result result;
    if (m_stopped || quitting) {
        result.stopped = true; // and never started
        m_stopped = true;
        return result;
    }
    if (!m_clock.isValid())
        m_clock.start();
    m_busy = busy;

    ProgressMeter meter(busy.progress);
    Shell::Job job;
    job.setKeepOutput(output != nullptr);
    m_job = &job;
    m_meter = &meter;
    Foreground *outer = current;
    current = this;
    InputHold hold(m_notice.data());

    QEventLoop loop;
    bool done = false;
    connect(&job, &Shell::Job::finished, &loop, [&](const Shell::Result &r) {
        result = r;
        done = true;
        loop.quit();
    });
    // The last look, when everything the command did is in its shell's counts.
    connect(&job, &Shell::Job::exited, this, &Foreground::refresh);
    QTimer showTimer;
    showTimer.setSingleShot(true);
    connect(&showTimer, &QTimer::timeout, this, [&] {
        showNotice();
        hold.setExcept(m_notice.data());
    });
    QTimer poll;
    poll.setInterval(PollMs);
    connect(&poll, &QTimer::timeout, this, &Foreground::refresh);
    if (m_notice) {
        m_notice->setLine(busy.what, busy.name);
        meter.start();
    }

    job.start(command); // a command that could not start still finishes, through the loop
    if (!m_notice)
        showTimer.start(int(std::max<qint64>(0, NoticeDelayMs - m_clock.elapsed())));
    poll.start();
    if (!done)
        loop.exec();
    if (!done) {
        // The loop returned before the command ended: the program is ending.
        noteQuitting();
        m_stopped = true;
        m_quiet = true;
        job.stopNow();
    }
    poll.stop();
    showTimer.stop();
    current = outer;
    m_job = nullptr;
    m_meter = nullptr;
    if (output)
        *output = job.output();
    if (result.stopped) {
        m_stopped = true;
        m_reportStop = true;
        delete m_notice.data();
    }
    return result;
}

void Foreground::showNotice()
{
    if (m_notice)
        return;
    m_notice = new BusyNotice(m_parent);
    m_notice->setLine(m_busy.what, m_busy.name);
    connect(m_notice, &BusyNotice::cancelled, this, [this] { stop(); });
    refresh();
    m_notice->show();
    // The total is counted only for a command that takes long enough to show it.
    if (m_meter)
        m_meter->start();
}

int Foreground::percent()
{
    int own = -1;
    if (m_meter && m_meter->measures() && m_job && m_job->processId() > 0)
        own = m_meter->sample(pid_t(m_job->processId()));
    if (m_stepsTotal <= 0)
        return own;
    return int((qint64(m_stepsDone) * 100 + std::max(own, 0)) / m_stepsTotal);
}

void Foreground::refresh()
{
    if (!m_notice)
        return;
    m_notice->setElapsed(m_clock.elapsed());
    m_notice->setPercent(percent());
}
