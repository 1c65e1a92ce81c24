#pragma once

#include "my_widget.h"
#include "phonetree.h"
#include "qpopupmenu.h"

#include <QImage>
#include <QStringList>
#include <QWidget>
#include <functional>

// Menus of the main window by object name, and their items by text.
namespace FmTest {

QPopupMenu *menu(const My_Widget &w, const char *name);

// Item texts in order; a separator shows as "-".
QStringList texts(const QPopupMenu *m);

int id(const QPopupMenu *m, const QString &text); // -1 when there is no such item

// Chooses an item the way a tap on it does: its action fires and the menu reports its id.
// False when the item is missing or disabled.
bool choose(const My_Widget &w, const char *menuName, const QString &text);

bool enabled(const My_Widget &w, const char *menuName, const QString &text);
bool checked(const My_Widget &w, const char *menuName, const QString &text);

// Where the row of this name in the folder the main window lists is on the phone's screen:
// the same window, built here. Null when the row is not in view.
QPoint rowOnScreen(const QString &name);

// Whether screen, a picture of a screen on which the running file manager shows its main
// window at the window's place, shows the rows of the folder that the same window built here
// lists, painted alike. The first row (which holds the highlight) is left out, and at least
// one further row must be in view. why says what differs.
bool showsListedRows(const QImage &screen, QString *why);

// An executable shell script at path (its folders made as needed); path is returned.
QString makeProgram(const QString &path, const QByteArray &script = "#!/bin/sh\n");

// A script that appends each of its arguments, one a line, to log (an empty run still makes
// the file).
QByteArray argumentLogger(const QString &log);

// A phone tree and a window for the commands, with a record of every folder they list and
// of every command line: the shell runs nothing while it lives.
struct CommandFixture {
    CommandFixture();
    ~CommandFixture();
    // A lister for the commands: adds each listed folder to listed and, for the commands
    // that name the entry to highlight, that name to highlighted.
    struct Recorder {
        CommandFixture *f;
        void operator()(const QString &folder) const { f->listed << folder; }
        void operator()(const QString &folder, const QString &highlight) const
        {
            f->listed << folder;
            f->highlighted << highlight;
        }
    };
    Recorder lister() { return Recorder {this}; }

    PhoneTree tree;
    QWidget window;
    QStringList listed;
    QStringList highlighted;
    QStringList commands;
    QString card = tree.path(QStringLiteral("mmc/mmca1"));
    QString phone = tree.path(QStringLiteral("diska"));
};

} // namespace FmTest
