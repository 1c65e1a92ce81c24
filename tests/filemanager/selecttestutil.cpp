/*
 * Sends real mouse events to the multi-select window and its menus, and reads the outcome back as
 * plain strings that a test can compare. The overloads taking the window pass its list box on to
 * the ones taking a list. OwnHome changes the environment of the whole process, so it must be made
 * before the code that reads HOME or TMPDIR.
 */
#include "selecttestutil.h"

#include "f_file_6_n.h"
#include "fmy_listbox.h"
#include "qpopupmenu.h"
#include "zpushbutton.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

namespace SelectTest {

void tapRow(F_File_6_N &w, int row)
{
    tapRow(w.listBox(), row);
}

void tapRow(UTIL_ListBox *list, int row)
{
    // The middle of the row in viewport coordinates: row 7 with top item 5 and rows 20 high gives
    // y = 2 * 20 + 10 = 50.
    const QPoint at(100, (row - list->topItem()) * list->itemHeight() + list->itemHeight() / 2);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
}

bool chooseFromKey(ZPushButton *button, const QString &text)
{
    QPopupMenu *menu = button->popup();
    if (!menu)
        return false;
    bool chosen = false;
    // The key's click runs the menu until an item is chosen: choose it from inside.
    QTimer::singleShot(0, menu, [&] {
        // The menu may not be up yet when the timer fires, so events are handled here for up to
        // five seconds.
        QElapsedTimer clock;
        clock.start();
        while (!menu->isVisible() && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        for (QAction *a : menu->actions()) {
            if (a->text() == text && menu->isVisible()) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                chosen = true;
                return;
            }
        }
        // Without a match the menu is closed, so that the click that opened it can return.
        menu->hide();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    return chosen;
}

QString ticks(const F_File_6_N &w)
{
    return ticks(w.listBox());
}

QString ticks(const FMy_ListBox *list)
{
    QString out;
    for (int i = 0; i < list->count(); ++i)
        out += list->itemChecked(i) ? QLatin1Char('x') : QLatin1Char('.');
    return out;
}

QStringList markers(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    // Just the last piece of the path is looked at: a file below a MARK folder does not count by
    // itself.
    while (it.hasNext())
        if (it.next().section(QLatin1Char('/'), -1).startsWith(QLatin1String("MARK")))
            found << it.filePath();
    return found;
}

OwnHome::OwnHome()
    : m_home(qgetenv("HOME")), m_tmp(qgetenv("TMPDIR")),
      m_hadHome(qEnvironmentVariableIsSet("HOME")), m_hadTmp(qEnvironmentVariableIsSet("TMPDIR"))
{
    // The old values are saved by now, as the initializers run first. The two flags are needed
    // because qgetenv() gives an empty array for an unset variable as well as for an empty one.
    QDir().mkpath(m_dir.path() + QStringLiteral("/home"));
    QDir().mkpath(m_dir.path() + QStringLiteral("/tmp"));
    qputenv("HOME", QFile::encodeName(m_dir.path() + QStringLiteral("/home")));
    qputenv("TMPDIR", QFile::encodeName(m_dir.path() + QStringLiteral("/tmp")));
}

OwnHome::~OwnHome()
{
    if (m_hadHome)
        qputenv("HOME", m_home);
    else
        qunsetenv("HOME");
    if (m_hadTmp)
        qputenv("TMPDIR", m_tmp);
    else
        qunsetenv("TMPDIR");
}

} // namespace SelectTest
