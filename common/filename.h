#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// A file name on Linux is a byte string that need not be UTF-8. A QString holding a name or
// a path keeps each byte that is not part of valid UTF-8 as the lone surrogate
// U+DC00 + byte (U+DC80 ... U+DCFF), so that encode(decode(b)) == b for every byte string:
// paths built from such strings name exactly the entries the folder holds. Only display()
// turns those bytes into a readable mark.
namespace FileName {

QString decode(QByteArrayView bytes);
QByteArray encode(QStringView name);

// The text to show: each kept byte becomes U+FFFD, the rest is unchanged.
QString display(const QString &name);

// True when name holds a kept byte (it is not valid UTF-8 on disk).
bool hasRawBytes(QStringView name);

} // namespace FileName
