#include "openbytype.h"

#include "archives.h"
#include "launcher.h"
#include "places.h"
#include "settings.h"
#include "shell.h"

#include <QStringList>

OpenByType::OpenByType(QWidget *parent, Lister list, const char *noticeIcon)
    : m_parent(parent), m_list(std::move(list)), m_noticeIcon(noticeIcon)
{
}

void OpenByType::open(const QString &path) const
{
    const QString ext = Ini::openerExtension(path);
    if (ext.isEmpty()) {
        Notices::showDialog(m_parent, CN("Cant open path! "), m_noticeIcon);
        return;
    }

    // Openers recorded in setup.txt win over the built-in rules; every matching line runs.
    // A program that cannot start says so instead of failing in silence.
    const Launcher launcher(m_parent, m_noticeIcon);
    bool matched = false;
    for (const QString &line : Ini::readLines(QStringLiteral("setup.txt"))) {
        const QStringList pieces = Ini::splitLine(line);
        if (pieces.isEmpty()
            || !pieces.first().split(QLatin1Char('$'), Qt::SkipEmptyParts).contains(ext))
            continue;
        matched = true;
        if (pieces.size() > 1)
            launcher.run(pieces.at(1) + QStringLiteral(" -d ") + Shell::word(path));
    }
    if (matched)
        return;

    static const QStringList pictures {"jpg", "gif", "bmp", "png", "jpeg"};
    if (ext == QLatin1String("jar")) {
        launcher.run(Shell::word(Places::resolve(QString::fromLatin1(Places::Kvm)))
                     + QStringLiteral(" -classpath ") + Shell::word(path));
    } else if (Archives::isTapArchive(path)) {
        Archives(m_parent, m_list, m_noticeIcon).unpack(path);
    } else if (ext == QLatin1String("lin")) {
        launcher.run(Shell::word(path));
    } else if (pictures.contains(ext)) {
        showPicture(path);
    } else {
        Notices::showDialog(m_parent, CN("Cant open path! "), m_noticeIcon);
    }
}

void OpenByType::showPicture(const QString &path) const
{
    handOver(QStringLiteral("ImgFile"), path, QStringLiteral("Img"));
}

void OpenByType::openText(const QString &path) const
{
    handOver(QStringLiteral("TXTFile"), path, QStringLiteral("Edit"));
}

void OpenByType::handOver(const QString &key, const QString &path, const QString &program) const
{
    // system.txt holds one value a line and cuts a value at "::": such a path would reach
    // the program as another file, which the user might then save over. Neither is started
    // unless it will open exactly this file.
    if (path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r'))
        || path.contains(QStringLiteral("::"))) {
        Notices::showDialog(m_parent, CN("Cant open path! "), m_noticeIcon);
        return;
    }
    QString error;
    if (!Ini::write(key, path, &error) || Ini::read(key) != path) {
        Notices::showDialog(m_parent,
                            CN("Failed: ") + (error.isEmpty() ? key + CN(" was not stored") : error),
                            m_noticeIcon);
        return;
    }
    Shell::run(Shell::word(Ini::appFile(program)) + QStringLiteral(" &"));
}
