#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A temporary phone file system for one test: TARNEL_ROOT points at it while it lives,
// and it holds an application folder that becomes the current directory.
//   PhoneTree t;                     // <tmp>/root with mmc/mmca1, diska, ezxlocal; <tmp>/app
//   t.createFile("mmc/mmca1/a.txt", "hello");
//   t.writeSystemTxt({{"Hide", "1"}}); // every key of the shipped system.txt, some set
class PhoneTree {
public:
    PhoneTree();
    ~PhoneTree();

    bool isValid() const { return m_dir.isValid(); }
    QString root() const; // the folder TARNEL_ROOT names
    QString appDir() const; // the application folder (current directory)
    QString path(const QString &relative) const; // root() + "/" + relative

    QString createFile(const QString &relative, const QByteArray &contents = QByteArray());
    QString createDir(const QString &relative);

    // Writes appDir()/system.txt with one line for every key of the key table, each with
    // its default, then the given values in place of the defaults. A key given twice, or
    // one not in the table, is written as a further line at the end.
    void writeSystemTxt(const QList<QPair<QString, QString>> &values = {});
    void writeAppFile(const QString &name, const QByteArray &contents);
    QByteArray readAppFile(const QString &name) const;

private:
    QTemporaryDir m_dir;
    QString m_oldCwd;
    QByteArray m_oldRoot;
    bool m_hadRoot;
};
