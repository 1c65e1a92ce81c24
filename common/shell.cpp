#include "shell.h"

#include <QProcess>
#include <cstdio>

namespace Shell {

namespace {

Recorder &recorder()
{
    static Recorder current;
    return current;
}

QString firstNonEmptyLine(const QString &text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return QString();
}

} // namespace

QString word(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString operand(const QString &relativeName)
{
    if (relativeName.startsWith(QLatin1Char('-')))
        return QLatin1String("./") + relativeName;
    return relativeName;
}

Result run(const QString &command)
{
    Result result;
    if (recorder() && !recorder()(command)) {
        result.started = true;
        result.exitCode = 0;
        return result;
    }

    const bool background = command.trimmed().endsWith(QLatin1Char('&'));
    QProcess shell;
    // A background child must keep our own output streams: a pipe would close when this
    // call returns and the child would die of SIGPIPE at its next write.
    shell.setProcessChannelMode(background ? QProcess::ForwardedChannels
                                           : QProcess::ForwardedOutputChannel);
    // Nobody can answer a tool that asks on its input, so it reads end of file at once.
    shell.setStandardInputFile(QProcess::nullDevice());
    // QProcess hands the arguments to the shell as UTF-8.
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    if (!shell.waitForStarted(-1))
        return result;
    result.started = true;
    shell.waitForFinished(-1);
    if (shell.exitStatus() == QProcess::NormalExit)
        result.exitCode = shell.exitCode();
    if (!background) {
        const QByteArray errors = shell.readAllStandardError();
        if (!errors.isEmpty()) {
            fwrite(errors.constData(), 1, errors.size(), stderr);
            fflush(stderr);
        }
        result.firstErrorLine = firstNonEmptyLine(QString::fromUtf8(errors));
    }
    return result;
}

void setRecorder(Recorder newRecorder)
{
    recorder() = std::move(newRecorder);
}

} // namespace Shell
