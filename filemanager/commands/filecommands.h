#pragma once

#include <QString>
#include <functional>

class QWidget;

// The file commands of the main list: new folder, rename, copy, move and delete. Each works on the
// listed folder and the current row's name, asks its questions with parent as the window, runs its
// tool through the shell and reports the result. Lister lists a folder with the entry of a
// name highlighted (the new or renamed one, or the one the command was about).
class FileCommands {
public:
    using Lister = std::function<void(const QString &folder, const QString &highlight)>;

    FileCommands(QWidget *parent, Lister list);

    void newFolder(const QString &folder) const;
    void rename(const QString &folder, const QString &name) const;
    void copy(const QString &folder, const QString &name) const;
    void move(const QString &folder, const QString &name) const;
    void remove(const QString &folder, const QString &name) const;

    // True when path names an entry, a dangling link included.
    static bool entryExists(const QString &path);
    // Before a command writes name into dest where an entry of that name already stands:
    // asks whether to replace it; true to go on (also when nothing stands there).
    static bool replaceAllowed(QWidget *parent, const QString &name, const QString &dest);

private:
    void transfer(int kind, const QString &folder, const QString &name) const;
    static QString missing(const QString &path, const QString &name); // "" when path is there
    static bool isEntry(const QString &name); // a real row, not "" or ".."

    QWidget *m_parent;
    Lister m_list;
};
