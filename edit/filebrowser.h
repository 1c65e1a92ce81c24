#pragma once

#include <QListWidget>
#include <QString>

// The folder list of the save dialog: folders first (".." among them), then the files that
// match the name patterns, hidden ones included, each by name ignoring case.
class FileBrowser : public QListWidget {
    Q_OBJECT
public:
    FileBrowser(const QString &nameFilter, QWidget *parent = nullptr, const char *name = nullptr);

    // Lists path; a folder that cannot be read leaves the list as it was.
    void setDir(const QString &path);

    QString nameFilter() const { return m_nameFilter; }
    QString currentPath() const { return m_currentPath; }
    QString selectedFile() const { return m_selectedFile; }
    // The entry's own name in a row, bytes kept (FileName); the row shows it for display.
    static QString nameOf(const QListWidgetItem *row);

signals:
    void isFilePicked(bool picked);
    void picked(const QString &path);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private slots:
    void itemHighlighted(int index);
    void itemSelected(QListWidgetItem *item);
    void itemClicked(QListWidgetItem *item);

private:
    QString pathOf(const QString &name) const;
    void walk(const QString &name);

    QString m_nameFilter;
    QString m_currentPath;
    QString m_selectedFile;
};
