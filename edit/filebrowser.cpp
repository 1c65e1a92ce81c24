#include "filebrowser.h"

#include "dirlister.h"
#include "filename.h"
#include "fs.h"
#include "pathparts.h"
#include "res_icon_reader.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpression>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The entry's own name, bytes kept (FileName); the row shows FileName::display of it.
constexpr int NameRole = Qt::UserRole;

QString currentDir()
{
    char buffer[4096];
    return ::getcwd(buffer, sizeof buffer) ? FileName::decode(buffer) : QString();
}

bool canList(const QString &path)
{
    const int fd = ::open(FileName::encode(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace

FileBrowser::FileBrowser(const QString &nameFilter, QWidget *parent, const char *name)
    : QListWidget(parent), m_nameFilter(nameFilter)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setUniformItemSizes(true);
    setDir(currentDir());
    connect(this, &QListWidget::currentRowChanged, this, &FileBrowser::itemHighlighted);
    connect(this, &QListWidget::itemActivated, this, &FileBrowser::itemSelected);
    connect(this, &QListWidget::itemClicked, this, &FileBrowser::itemClicked);
}

void FileBrowser::setDir(const QString &path)
{
    // The entries by their bytes; QDir would miss names that are not UTF-8.
    if (path.isEmpty() || !canList(path))
        return;
    QList<QRegularExpression> patterns;
    for (const QString &p : m_nameFilter.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        patterns << QRegularExpression(QRegularExpression::wildcardToRegularExpression(p),
                                       QRegularExpression::CaseInsensitiveOption);
    QStringList folders {QStringLiteral("..")};
    QStringList files;
    for (const QString &name : DirLister::entryList(path, DirLister::ByName, true)) {
        if (Fs::isDir(PathParts::join(path, name))) {
            folders << name;
            continue;
        }
        // Matched on the name as shown: a kept byte is no valid text for the expression.
        const QString shown = FileName::display(name);
        for (const QRegularExpression &re : patterns) {
            if (re.match(shown).hasMatch()) {
                files << name;
                break;
            }
        }
    }

    RES_ICON_Reader reader;
    const QIcon folderIcon(reader.getIcon(QStringLiteral("FMMS_Personal_Folder_S.gif")));
    const QIcon fileIcon(reader.getIcon(QStringLiteral("FMMS_Personal_File_S.gif")));
    setUpdatesEnabled(false);
    clear();
    for (const QStringList *names : {&folders, &files}) {
        for (const QString &name : *names) {
            auto *row = new QListWidgetItem(names == &folders ? folderIcon : fileIcon,
                                            FileName::display(name));
            row->setData(NameRole, name);
            addItem(row);
        }
    }
    setUpdatesEnabled(true);
    const QString canonical = Fs::canonicalPath(path);
    m_currentPath = canonical.isEmpty() ? path : canonical;
}

QString FileBrowser::nameOf(const QListWidgetItem *row)
{
    return row ? row->data(NameRole).toString() : QString();
}

// The phone's centre key walks like Return does.
void FileBrowser::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Select && currentItem()) {
        itemSelected(currentItem());
        return;
    }
    QListWidget::keyPressEvent(e);
}

// A tap beside the rows lists the current folder again.
void FileBrowser::mouseReleaseEvent(QMouseEvent *e)
{
    QListWidget::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton && !itemAt(e->position().toPoint()))
        setDir(m_currentPath);
}

QString FileBrowser::pathOf(const QString &name) const
{
    return name.isEmpty() ? m_currentPath : PathParts::join(m_currentPath, name);
}

void FileBrowser::itemHighlighted(int index)
{
    // Clearing the list for a new listing reports "no row"; that is no highlight.
    if (index < 0 || index >= count())
        return;
    const QString path = pathOf(nameOf(item(index)));
    if (Fs::isFile(path)) {
        m_selectedFile = path;
        emit picked(path);
        emit isFilePicked(true);
    } else {
        m_selectedFile.clear();
        emit isFilePicked(false);
    }
}

void FileBrowser::itemSelected(QListWidgetItem *item)
{
    walk(nameOf(item));
}

void FileBrowser::itemClicked(QListWidgetItem *item)
{
    walk(nameOf(item));
}

// A tap beside the rows names no entry: the path is the folder itself, listed again.
void FileBrowser::walk(const QString &name)
{
    const QString path = pathOf(name);
    if (Fs::isDir(path))
        setDir(path);
}
