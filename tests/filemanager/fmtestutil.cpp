#include "fmtestutil.h"

#include "my_listbox.h"
#include "shell.h"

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
    const int row = int(list->names().indexOf(name));
    if (row < 0 || row >= list->numItemsVisible())
        return QPoint();
    return list->viewport()->mapToGlobal(
        QPoint(60, row * list->itemHeight() + list->itemHeight() / 2));
}

CommandFixture::CommandFixture()
{
    Shell::setRecorder([this](const QString &c) {
        commands << c;
        return true;
    });
}

CommandFixture::~CommandFixture()
{
    Shell::setRecorder(nullptr);
}

std::function<void(const QString &)> CommandFixture::lister()
{
    return [this](const QString &p) { listed << p; };
}

} // namespace FmTest
