/*
 * Shows notices and questions through ZMessageBox and turns a command's result into a single
 * closing notice. Fcmd() chains the steps: ask(), then Foreground::run(), then reportResult(),
 * which takes its wording from failureText() when the command failed.
 */
#include "notices.h"

#include "settings.h"
#include "zmessagebox.h"

namespace Notices {

void showDialog(QWidget *parent, const QString &text, const char *icon, const char *button)
{
    ZMessageBox::information(parent, QString::fromLatin1(icon), text, CN(button), QString(),
                             QString(), 1);
}

bool ask(QWidget *parent, const QString &question)
{
    const int pressed = ZMessageBox::information(parent, QString::fromLatin1(Exclamatory), question,
                                                 CN("OK   "), CN("Cancel"), QString(), 1);
    // Buttons count from 0, so OK is 0 and every other answer means no.
    return pressed == 0;
}

bool Fcmd(QWidget *parent, const QString &question, const QString &command, const QString &doneText,
          const char *noticeIcon, const Check &check, const Busy &busy)
{
    if (!ask(parent, question))
        return false;
    Busy shown = busy;
    if (shown.what.isEmpty())
        shown.what = CN("Working");
    return reportResult(parent, Foreground::run(parent, command, shown, noticeIcon), doneText,
                        noticeIcon, check);
}

bool reportResult(QWidget *parent, const Shell::Result &result, const QString &doneText,
                  const char *noticeIcon, const Check &check)
{
    // Tested before ok(), so that a stopped command is not reported as a failed one.
    if (result.stopped)
        return false;
    if (!result.ok()) {
        showDialog(parent, failureText(result), noticeIcon);
        return false;
    }
    // Reached only after a successful command. Calling an empty std::function would throw, hence
    // the test.
    const QString undone = check ? check() : QString();
    if (!undone.isEmpty()) {
        showDialog(parent, CN("Failed: ") + undone, noticeIcon);
        return false;
    }
    showDialog(parent, doneText, noticeIcon);
    return true;
}

QString failureText(const Shell::Result &result)
{
    // The tool's own words say best what went wrong; a silent failure still names itself.
    const QString reason = result.firstErrorLine.trimmed();
    return reason.isEmpty() ? CN("Failed: command error") : CN("Failed: ") + reason;
}

} // namespace Notices
