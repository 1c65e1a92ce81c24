#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// Writes RAR 4 archives (the format of RAR 1.5 to 4.x) with stored, uncompressed entries,
// from the published description of the format: the marker block, the archive header, one
// file header per entry followed by its data, and the end-of-archive block. Names are UTF-8
// with "/" between folders; entries carry Unix modes.
class Rar4Writer {
public:
    void addFile(const QString &name, const QByteArray &data, int mode = 0644);
    void addDir(const QString &name, int mode = 0755);

    QByteArray bytes() const;
    bool write(const QString &path) const;

    static quint32 crc32(const QByteArray &data);

private:
    struct Entry {
        QString name;
        QByteArray data;
        int mode;
        bool dir;
    };
    QList<Entry> m_entries;
    QDateTime m_time = QDateTime(QDate(2024, 5, 17), QTime(10, 30, 20));
};
