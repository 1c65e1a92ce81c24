#include "filebrowser.h"

#include "res_icon_reader.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>

FileBrowser::FileBrowser(const QString &nameFilter, QWidget *parent, const char *name)
    : QListWidget(parent), m_nameFilter(nameFilter)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setUniformItemSizes(true);
    setDir(QDir::currentPath());
    connect(this, &QListWidget::currentRowChanged, this, &FileBrowser::itemHighlighted);
    connect(this, &QListWidget::itemActivated, this, &FileBrowser::itemSelected);
    connect(this, &QListWidget::itemClicked, this, &FileBrowser::itemClicked);
}

void FileBrowser::setDir(const QString &path)
{
    QDir dir(path, QString(), QDir::Name | QDir::IgnoreCase, QDir::AllDirs);
    dir.setNameFilters(QDir::nameFiltersFromString(m_nameFilter));
    dir.setFilter(QDir::Dirs | QDir::AllDirs | QDir::Hidden);
    if (!dir.exists() || !dir.isReadable())
        return;
    const QStringList folders = dir.entryList();
    if (folders.isEmpty()) // even an empty folder lists "." and ".."; this one was unreadable
        return;
    dir.setFilter(QDir::Files | QDir::Hidden);
    const QStringList files = dir.entryList();

    RES_ICON_Reader reader;
    const QIcon folderIcon(reader.getIcon(QStringLiteral("FMMS_Personal_Folder_S.gif")));
    const QIcon fileIcon(reader.getIcon(QStringLiteral("FMMS_Personal_File_S.gif")));
    setUpdatesEnabled(false);
    clear();
    for (const QString &folder : folders) {
        if (folder != QLatin1String("."))
            addItem(new QListWidgetItem(folderIcon, folder));
    }
    for (const QString &file : files)
        addItem(new QListWidgetItem(fileIcon, file));
    setUpdatesEnabled(true);
    m_currentPath = dir.canonicalPath();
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
    if (m_currentPath.endsWith(QLatin1Char('/')))
        return m_currentPath + name;
    return m_currentPath + QLatin1Char('/') + name;
}

void FileBrowser::itemHighlighted(int index)
{
    // Clearing the list for a new listing reports "no row"; that is no highlight.
    if (index < 0 || index >= count())
        return;
    const QString path = pathOf(item(index)->text());
    if (QFileInfo(path).isFile()) {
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
    walk(item ? item->text() : QString());
}

void FileBrowser::itemClicked(QListWidgetItem *item)
{
    walk(item ? item->text() : QString());
}

// A tap beside the rows names no entry: the path is the folder itself, listed again.
void FileBrowser::walk(const QString &name)
{
    const QString path = pathOf(name);
    if (QFileInfo(path).isDir())
        setDir(path);
}
