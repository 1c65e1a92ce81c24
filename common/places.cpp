#include "places.h"

namespace Places {

QString root()
{
    QString folder = qEnvironmentVariable("TARNEL_ROOT");
    while (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

QString resolve(const QString &phonePath)
{
    // Read on every call: tests and the demo point TARNEL_ROOT elsewhere at run time.
    const QString folder = root();
    if (folder.isEmpty() || !phonePath.startsWith(QLatin1Char('/')))
        return phonePath;
    return folder + phonePath;
}

} // namespace Places
