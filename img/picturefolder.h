#pragma once

#include <QString>
#include <QStringList>

// The pictures of one folder, in listing order, and which of them to show first.
class PictureFolder {
public:
    // path names a picture file (its folder is listed, current is that picture) or a folder
    // (listed whole, current 0); an empty path lists the current directory.
    explicit PictureFolder(const QString &path);

    // A picture by its name alone: .png, .bmp, .jpg, .gif or .jpeg in any case.
    static bool isPictureName(const QString &name);

    const QStringList &pictures() const { return m_pictures; }
    int current() const { return m_current; }
    // Put before a name to form the picture's path.
    const QString &folder() const { return m_folder; }

private:
    QStringList m_pictures;
    int m_current = 0;
    QString m_folder;
};
