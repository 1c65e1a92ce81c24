#pragma once

#include <QString>
#include <functional>

// Shell words and the one place that starts a shell.
namespace Shell {

// One shell word: 'name' with each ' written as '\''. The shell hands it on unchanged.
QString word(const QString &text);

// A relative name that a tool cannot take for an option: "./-x" for "-x", others unchanged.
QString operand(const QString &relativeName);

struct Result {
    bool started = false; // the shell itself could be started
    int exitCode = -1; // the command's exit status (-1 when it did not exit normally)
    QString firstErrorLine; // first non-empty line the command wrote to its error stream
    bool ok() const { return started && exitCode == 0; }
};

// Runs command through /bin/sh and waits for it; the shell gets the command's exact bytes
// (FileName::encode). A command ending in "&" runs
// in the background: only whether the start failed is known, and its output streams are
// those of this program.
Result run(const QString &command);

// A test may attach a recorder: it sees every command line first and returns whether the
// command is really run (a command not run counts as succeeded).
using Recorder = std::function<bool(const QString &command)>;
void setRecorder(Recorder recorder);

} // namespace Shell
