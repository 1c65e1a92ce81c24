#pragma once

#include "notices.h"

#include <QString>
#include <functional>

class QWidget;

// Opening a file by its type, shared by every window that opens files: an opener recorded
// in setup.txt, the Java machine, the archive commands, a script run directly, or Img;
// and the hand-over of a text to Edit. The file's own folder is the folder of the rules
// (where an archive unpacks). Notices use parent and noticeIcon; Lister re-lists a folder
// after unpacking (a window that shows no folder passes one that does nothing).
class OpenByType {
public:
    using Lister = std::function<void(const QString &path)>;

    OpenByType(QWidget *parent, Lister list, const char *noticeIcon = Notices::Exclamatory);

    // Opens the file at path (its folder + "/" + its name) by its extension.
    void open(const QString &path) const;
    // Hands path to Edit through TXTFile and starts Edit in the background; a path that
    // system.txt cannot hold gives "Cant open path! " and starts nothing.
    void openText(const QString &path) const;

private:
    void showPicture(const QString &path) const;
    // Stores path under key and starts program of the application folder in the background;
    // nothing starts when the path cannot be stored whole.
    void handOver(const QString &key, const QString &path, const QString &program) const;

    QWidget *m_parent;
    Lister m_list;
    const char *m_noticeIcon;
};
