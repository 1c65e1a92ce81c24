#pragma once

#include "progress.h"
#include "shell.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

class BusyNotice;
class QWidget;

// What the busy notice of a command says and what its bar measures.
struct Busy {
    QString what; // the activity, through CN: "Copying", "Packing", ...
    QString name; // the entry (or program) it works on
    Progress progress;
};

// Runs the commands that the user waits for (file commands, archives, batches, openers,
// extras) so that the windows stay alive: the event loop goes on while the tool works, and
// the caller, which asked, runs and reports in one go, gets the result as from Shell::run.
// A Foreground is one such wait, for one command or a batch of them: while a command runs,
// input reaches no window; once the wait has taken NoticeDelayMs, a modal busy notice shows
// what is done, the elapsed time and the progress where it is known cheaply, and its Cancel
// stops the command (SIGTERM to its process group, SIGKILL after the grace) and lets no
// further command of this wait start. When the wait ends, a notice says that the command was
// stopped (the caller may tidy up before). A wait that ends sooner shows nothing at all.
class Foreground : public QObject {
    Q_OBJECT
public:
    static constexpr int NoticeDelayMs = 300;
    static constexpr int PollMs = 250; // how often the notice's time and bar are brought up to date

    // Notices go to parent, with the window's notice icon.
    explicit Foreground(QWidget *parent, const char *noticeIcon = "Dialog_Exclamatory_Mark.gif");
    // Closes the busy notice; after a stop, shows the notice that says so.
    ~Foreground() override;

    // Runs command (through Shell::Job, the recorder included) and returns once it has
    // ended. A stopped wait runs nothing more: the result is then stopped (and not started)
    // at once. The
    // command's output goes to *output when asked for, else it is dropped.
    Shell::Result run(const QString &command, const Busy &busy, QByteArray *output = nullptr);
    // One command in a wait of its own.
    static Shell::Result run(QWidget *parent, const QString &command, const Busy &busy,
                             const char *noticeIcon = "Dialog_Exclamatory_Mark.gif");

    // A batch's progress: entries done of total. The bar then counts the entries, the part
    // of the current one that its own measure knows added in.
    void setSteps(int done, int total);

    // True once Cancel was pressed, or the wait was stopped otherwise: nothing more runs.
    bool stopped() const { return m_stopped; }
    // What Cancel does. A quiet stop (the program is ending) reports nothing.
    void stop(bool quiet = false);

    // The wait whose command runs now, or null.
    static Foreground *running();
    // The busy notice once it has appeared (null before).
    BusyNotice *notice() const;
    // The text of the notice after a stop: "Copying [name] stopped".
    static QString stoppedText(const Busy &busy);

private:
    void showNotice();
    void refresh();
    int percent();

    QPointer<QWidget> m_parent;
    const char *m_icon;
    QPointer<BusyNotice> m_notice;
    QElapsedTimer m_clock; // since the first command of the wait
    Busy m_busy;
    Shell::Job *m_job = nullptr; // the command that runs now
    ProgressMeter *m_meter = nullptr;
    int m_stepsDone = 0;
    int m_stepsTotal = 0; // 0 when the wait is no batch
    bool m_stopped = false;
    bool m_quiet = false;
    bool m_reportStop = false; // a command of this wait was stopped while it ran
};
