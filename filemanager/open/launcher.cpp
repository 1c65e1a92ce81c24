/*
 * Checks a shell command line before running it, so that a program that cannot be started gives a
 * notice with the reason. programOf cuts the program out of the line, whyNot tests it against the
 * file system, and canStart joins the two and shows the notice. Both run and startInBackground
 * begin with canStart, then hand the whole line to a shell. What programOf cannot decide is let
 * through, and run looks at the exit status afterwards.
 */
#include "launcher.h"

#include "filename.h"
#include "foreground.h"
#include "pathparts.h"
#include "settings.h"
#include "shell.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n');
}

bool isOperator(QChar c)
{
    return QStringView(u";&|<>()").contains(c);
}

// The first word so far is a name followed by "=": the line assigns a variable.
bool isAssignment(const QString &word)
{
    // A variable name is neither empty nor starts with a digit, so =x and 1A=x stay ordinary
    // words.
    if (word.isEmpty() || word.at(0).isDigit())
        return false;
    for (QChar c : word) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_'))
            return false;
    }
    return true;
}

} // namespace

Launcher::Launcher(QWidget *parent, const char *noticeIcon)
    : m_parent(parent), m_noticeIcon(noticeIcon)
{
}

// Walks the line once, splitting it as the shell would. A null result means undecided, while an
// empty one that is not null is a real word, such as ''; that is why word starts out non-null.
QString Launcher::programOf(const QString &command)
{
    int i = 0;
    const int n = int(command.size());
    while (i < n && isBlank(command.at(i)))
        ++i;
    if (i == n || command.at(i) == QLatin1Char('#') || command.at(i) == QLatin1Char('~'))
        return QString();
    QString word(QLatin1String(""));
    // Set once any quoting is met: '' then counts as a word although it is empty, and "A"=1 is a
    // program name instead of an assignment.
    bool quoted = false;
    for (; i < n; ++i) {
        const QChar c = command.at(i);
        if (isBlank(c))
            break;
        if (isOperator(c)) {
            if (word.isEmpty() && !quoted)
                return QString();
            break;
        }
        if (c == QLatin1Char('$') || c == QLatin1Char('`') || c == QLatin1Char('*')
            || c == QLatin1Char('?') || c == QLatin1Char('['))
            return QString();
        if (c == QLatin1Char('=') && !quoted && isAssignment(word))
            return QString();
        if (c == QLatin1Char('\\')) {
            if (++i == n)
                break;
            if (command.at(i) != QLatin1Char('\n'))
                word += command.at(i);
            quoted = true;
        } else if (c == QLatin1Char('\'')) {
            const int close = int(command.indexOf(QLatin1Char('\''), i + 1));
            if (close < 0)
                return QString();
            word += command.mid(i + 1, close - i - 1);
            i = close;
            quoted = true;
        } else if (c == QLatin1Char('"')) {
            for (++i;; ++i) {
                if (i == n)
                    return QString();
                const QChar d = command.at(i);
                if (d == QLatin1Char('"'))
                    break;
                if (d == QLatin1Char('$') || d == QLatin1Char('`'))
                    return QString();
                // Within double quotes a backslash escapes just these five characters and is kept
                // before others: "a\b" gives a\b, while "\$x" gives $x without reaching the test
                // for $ above.
                if (d == QLatin1Char('\\') && i + 1 < n
                    && QStringView(u"\"\\$`\n").contains(command.at(i + 1))) {
                    if (command.at(++i) != QLatin1Char('\n'))
                        word += command.at(i);
                } else {
                    word += d;
                }
            }
            quoted = true;
        } else {
            word += c;
        }
    }
    return word;
}

QString Launcher::whyNot(const QString &program)
{
    if (!program.contains(QLatin1Char('/')))
        return QString(QLatin1String(""));
    const QByteArray bytes = FileName::encode(program);
    struct stat st;
    if (::stat(bytes.constData(), &st) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    // Tested by itself so that a directory gets its own message; the next test would report it as
    // a permission error.
    if (S_ISDIR(st.st_mode))
        return QString::fromLocal8Bit(std::strerror(EISDIR));
    if (!S_ISREG(st.st_mode) || ::access(bytes.constData(), X_OK) != 0)
        return QString::fromLocal8Bit(std::strerror(EACCES));
    return QString(QLatin1String(""));
}

bool Launcher::canStart(const QString &command) const
{
    const QString program = programOf(command);
    // A null program gives an empty reason, so a line such as $APP x passes and the shell decides.
    const QString reason = program.isNull() ? QString() : whyNot(program);
    if (reason.isEmpty())
        return true;
    Notices::showDialog(m_parent, CN("Failed: ") + FileName::display(program) + ": " + reason,
                        m_noticeIcon);
    return false;
}

bool Launcher::run(const QString &command) const
{
    if (!canStart(command))
        return false;
    const Shell::Result result = Foreground::run(
        m_parent, command, {CN("Running"), PathParts::last(programOf(command))}, m_noticeIcon);
    // 126 and 127 are the shell's own: it found no program to run, or could not run it.
    const bool started = result.started && result.exitCode != 126 && result.exitCode != 127;
    // Any other status, such as 1, counts as started and shows no notice here.
    if (!started)
        Notices::showDialog(m_parent, Notices::failureText(result), m_noticeIcon);
    return started;
}

bool Launcher::startInBackground(const QString &command) const
{
    if (!canStart(command))
        return false;
    // The shell does not wait for a program behind &, so its 126 or 127 cannot be seen here as it
    // is in run.
    const Shell::Result result = Shell::run(command + QStringLiteral(" &"));
    if (!result.started)
        Notices::showDialog(m_parent, Notices::failureText(result), m_noticeIcon);
    return result.started;
}
