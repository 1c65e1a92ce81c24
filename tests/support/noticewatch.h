#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class BusyNotice;

// Watches for the busy notice of a slow command: when it was first shown (milliseconds since
// the watch began), the values its bar took, and an action to take once it is up.
class NoticeWatch : public QObject {
public:
    explicit NoticeWatch(std::function<void(BusyNotice *)> whenShown = {});
    ~NoticeWatch() override;

    qint64 shownAt = -1;
    QList<int> bar;
    QString what; // the activity and the entry it showed, as "Copying [src]"

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    std::function<void(BusyNotice *)> m_whenShown;
    QElapsedTimer m_clock;
};

// Fixtures for slow commands, cheap to make: a folder of count links of one small file (cp
// copies each, which takes a while), and a file of size bytes that takes no room (tar reads
// and gzip squeezes all its zeros).
void makeManyLinks(const QString &folder, int count, int fileSize = 1024);
void makeSparseFile(const QString &path, qint64 size);
