#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The bytes of a file as the test reads them back, "<missing>" when it cannot be read.
QByteArray readBytes(const QString &path);

// The system's iconv gives the bytes of a text in an encoding, independent of our codecs.
QByteArray iconv(const QString &text, const char *to);

// Runs a program with arguments given as exact bytes (QProcess passes them through the
// locale, which changes names that are not UTF-8); its standard output, or "<failed>" when
// it did not exit with 0.
QByteArray runTool(const QList<QByteArray> &argv);

// Removes path and everything below it with rm -rf: QDir (and so QTemporaryDir) cannot
// remove names that are not UTF-8.
void removeTree(const QString &path);
