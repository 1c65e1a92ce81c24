#pragma once

#include "foreground.h"
#include "shell.h"

#include <QString>
#include <functional>

class QWidget;

// The notices of every window: a one-button notice and a confirmation that runs a
// shell command. Texts arrive already converted with CN; only the buttons are converted here.
namespace Notices {

inline constexpr const char *Exclamatory = "Dialog_Exclamatory_Mark.gif";
inline constexpr const char *EmptyTrash = "Dialog_Empty_Trash.gif";

void showDialog(QWidget *parent, const QString &text, const char *icon = Exclamatory,
                const char *button = "OK   ");

// The question of Fcmd on its own (OK / Cancel): true for OK.
bool ask(QWidget *parent, const QString &question);

// Looks, after a command that succeeded, whether its work really happened (rm -f succeeds
// on a path that names nothing): the reason when it did not, else an empty string.
using Check = std::function<QString()>;

// Asks question (OK / Cancel); on OK runs command and shows doneText when it succeeded (and
// check, if given, finds the work done), otherwise a notice that names the failure with the
// tool's first error line or check's reason. The closing notice carries noticeIcon, the
// window's own notice icon. The command runs in the foreground (Foreground): busy says
// what its busy notice shows. Returns true when the command ran and its work is done.
bool Fcmd(QWidget *parent, const QString &question, const QString &command, const QString &doneText,
          const char *noticeIcon = Exclamatory, const Check &check = {}, const Busy &busy = {});

// The notice after a command that ran: doneText on success, the failure notice otherwise;
// nothing for a command the user stopped (its stop has been told already, Foreground).
// For callers that run their own commands (Foreground::run) and owe the user the same report.
// The failure text is "Failed: " + the tool's first error line (or "command error"), or
// check's reason. Returns true when doneText was shown.
bool reportResult(QWidget *parent, const Shell::Result &result, const QString &doneText,
                  const char *noticeIcon = Exclamatory, const Check &check = {});
QString failureText(const Shell::Result &result);

} // namespace Notices
