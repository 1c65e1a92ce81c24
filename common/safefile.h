#pragma once

#include <QByteArray>
#include <QString>

// Writes a whole file so that a full disk, a failed write or a killed writer never leaves it
// short: the contents go to a temporary file beside it, every write, the sync and the close
// are checked, and only then does the temporary file take the file's place. The file keeps
// its permissions (and its owner where that may be kept). Paths keep their bytes (FileName).
namespace SafeFile {

enum class Mode {
    Replace, // the file must exist already (settings files are never created)
    CreateOrReplace, // a missing file is created (with the usual 0666 less the umask)
};

// True when path holds exactly contents afterwards. On false the file is as it was and
// *error says why ("No space left on device", "Permission denied", ...). A path that is a
// link rewrites the file it leads to and stays a link.
bool write(const QString &path, const QByteArray &contents, Mode mode, QString *error = nullptr);

// Removes from folder the temporary files that writers of this kind left when they were
// killed before they were done (their process is gone); a running writer's file stays.
// Returns how many were removed.
int removeStale(const QString &folder);

} // namespace SafeFile
