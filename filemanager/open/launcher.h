#pragma once

#include "notices.h"

#include <QString>

class QWidget;

// Starting a program that the user chose or that a settings file names (an opener of
// setup.txt, the Java machine, a script, an open-with program, an extras program), and
// saying why it could not start instead of failing in silence.
class Launcher {
public:
    explicit Launcher(QWidget *parent, const char *noticeIcon = Notices::Exclamatory);

    // The program a command line starts: its first word with the shell's quoting undone.
    // Null when the shell would first expand that word ($, `, globs, ~), when the line
    // begins with an assignment or an operator, or when there is no word.
    static QString programOf(const QString &command);

    // Why program cannot be started ("" when it can). A path (with a "/", relative to the
    // application folder) must be an executable file; a bare name is left to the shell.
    static QString whyNot(const QString &program);

    // True when the program of command can be started; otherwise shows "Failed: " and
    // the reason, and returns false.
    bool canStart(const QString &command) const;

    // Runs command and waits for it (Foreground: the windows stay alive, and a program
    // that runs long can be stopped), after canStart. When the shell could not run the
    // program after all (exit status 126 or 127: a missing interpreter, a name not on the
    // PATH), the shell's words are shown the same way. False when it did not start.
    bool run(const QString &command) const;

    // Starts command in the background (" &" is added), after canStart.
    bool startInBackground(const QString &command) const;

private:
    QWidget *m_parent;
    const char *m_noticeIcon;
};
