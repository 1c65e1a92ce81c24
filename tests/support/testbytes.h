#pragma once

#include <QByteArray>
#include <QString>

// The bytes of a file as the test reads them back, "<missing>" when it cannot be read.
QByteArray readBytes(const QString &path);

// The system's iconv gives the bytes of a text in an encoding, independent of our codecs.
QByteArray iconv(const QString &text, const char *to);
