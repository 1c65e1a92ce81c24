/*
 * Drives the file manager's window from tests and stands in for the commands it would run. The
 * menu helpers find a menu by object name, then turn an item's text into its id. The screen
 * helpers build a second window of the same kind and take positions and expected pixels from it,
 * so they hold only if the running window lists the same folder in the same place. The fixture
 * diverts command lines into a list until it is destroyed.
 */
#include "fmtestutil.h"

#include "my_listbox.h"
#include "shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace FmTest {

QPopupMenu *menu(const My_Widget &w, const char *name)
{
    return w.findChild<QPopupMenu *>(QString::fromLatin1(name));
}

QStringList texts(const QPopupMenu *m)
{
    QStringList out;
    for (int i = 0; i < m->count(); ++i) {
        const QAction *a = m->actionFor(m->idAt(i));
        out << (a && a->isSeparator() ? QStringLiteral("-") : m->text(m->idAt(i)));
    }
    return out;
}

int id(const QPopupMenu *m, const QString &text)
{
    // The first match wins when two items share a text.
    for (int i = 0; i < m->count(); ++i)
        if (m->text(m->idAt(i)) == text)
            return m->idAt(i);
    return -1;
}

bool choose(const My_Widget &w, const char *menuName, const QString &text)
{
    QPopupMenu *m = menu(w, menuName);
    const int i = m ? id(m, text) : -1;
    if (i < 0 || !m->isItemEnabled(i))
        return false;
    m->actionFor(i)->trigger();
    return true;
}

bool enabled(const My_Widget &w, const char *menuName, const QString &text)
{
    QPopupMenu *m = menu(w, menuName);
    return m && m->isItemEnabled(id(m, text));
}

bool checked(const My_Widget &w, const char *menuName, const QString &text)
{
    QPopupMenu *m = menu(w, menuName);
    return m && m->isItemChecked(id(m, text));
}

QPoint rowOnScreen(const QString &name)
{
    My_Widget w;
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return QPoint();
    My_ListBox *list = w.listBox();
    // A name not in the list gives -1 and is turned away with the rows below the visible part.
    const int row = int(list->names().indexOf(name));
    if (row < 0 || row >= list->numItemsVisible())
        return QPoint();
    // This is the middle of the row's height: with rows 40 pixels high, row 2 gives y = 2 * 40 +
    // 20 = 100.
    return list->viewport()->mapToGlobal(
        QPoint(60, row * list->itemHeight() + list->itemHeight() / 2));
}

bool showsListedRows(const QImage &screen, QString *why)
{
    My_Widget w;
    w.show();
    if (!QTest::qWaitForWindowExposed(&w)) {
        *why = QStringLiteral("the window built here is not shown");
        return false;
    }
    My_ListBox *list = w.listBox();
    const int rows = std::min(int(list->names().size()), list->numItemsVisible());
    if (rows < 2) {
        *why = QStringLiteral("the folder listed here shows fewer than two rows");
        return false;
    }
    // The area starts one row down and is one row shorter, which skips the highlighted row: 5 rows
    // of 40 pixels give y = 40 and a height of 160.
    const QRect area(list->viewport()->mapTo(&w, QPoint(0, list->itemHeight())),
                     QSize(list->viewport()->width(), (rows - 1) * list->itemHeight()));
    // Both pictures get the same format, so the comparison sees plain colours without alpha.
    const QImage expected = w.grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    // The area is relative to the window, so the window's position moves it to screen coordinates.
    const QImage shown
        = screen.copy(area.translated(w.pos())).convertToFormat(QImage::Format_RGB32);
    if (shown.size() != expected.size()) {
        *why = QStringLiteral("the screen is too small");
        return false;
    }
    // Up to one pixel in 200 may differ: an area of 320 by 160 has 51200 pixels, so 256 pass and
    // 257 fail.
    qint64 differ = 0;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x) {
            // The differences of the three channels are added up: 20 in each makes 60 and still
            // counts as equal, 61 does not.
            const QRgb a = expected.pixel(x, y), b = shown.pixel(x, y);
            if (qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b))
                > 60)
                ++differ;
        }
    // Another backend may blend a few edge pixels of the text otherwise; a different folder,
    // an empty list or another layout differs in many (one row of another name: about 5 %).
    if (differ * 200 > qint64(expected.width()) * expected.height()) {
        *why = QStringLiteral("%1 of %2 pixels of rows 2 to %3 differ")
                   .arg(differ)
                   .arg(expected.width() * expected.height())
                   .arg(rows);
        return false;
    }
    return true;
}

QString makeProgram(const QString &path, const QByteArray &script)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(script) != script.size())
        qFatal("cannot write %s", qPrintable(path));
    // The file must be closed before anyone runs it, since Linux refuses to execute a file that is
    // open for writing.
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QByteArray argumentLogger(const QString &log)
{
    // The quoted "$@" keeps an argument with spaces on one line; the redirection belongs to the
    // whole loop, so the log is opened even with no arguments.
    return "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> "
        + Shell::word(log).toUtf8() + "\n";
}

CommandFixture::CommandFixture()
{
    // The lambda holds this, so it must not stay installed beyond the fixture's life. The recorder
    // is shared by the whole process, so two fixtures must not overlap: the first one destroyed
    // would end the recording for both.
    Shell::setRecorder([this](const QString &c) {
        commands << c;
        return true;
    });
}

CommandFixture::~CommandFixture()
{
    Shell::setRecorder(nullptr);
}

} // namespace FmTest
