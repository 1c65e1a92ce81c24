/*
 * Builds the list of programs to open a file with and lets the user choose one in a modal dialog.
 * entries joins the fixed programs with what AppDatabase parses from two files, getDirectory puts
 * them in a Sotr_ListBox, and the current row's Istr becomes the result. An answer from ModalSeam
 * takes the place of exec, and both ways end in the same reading of the list.
 */
#include "f_dialog.h"

#include "fs.h"
#include "modalseam.h"
#include "places.h"
#include "settings.h"
#include "sotr_listbox.h"
#include "zbasedialog.h"
#include "zpushbutton.h"

#include <QFile>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

QList<OpenWithEntry> builtIns()
{
    const auto entry = [](const char *name, const char *place) {
        // Kind "2" makes Istr use place alone as the path, so this "0" for program never becomes
        // part of a command.
        return OpenWithEntry {CN(name), QString::fromLatin1(place), QStringLiteral("2"),
                              QStringLiteral("0")};
    };
    return {entry("Notepad    ", Places::Notepad), entry("Realplayer ", Places::MediaPlayer),
            entry("Viewer     ", Places::ImageViewer), entry("Browser    ", Places::Browser)};
}

} // namespace

QList<OpenWithEntry> F_Dialog::entries()
{
    QList<OpenWithEntry> all = builtIns();
    for (const char *db : {Places::InstalledDB, Places::PlugCardDB}) {
        QFile file;
        // A database that cannot be opened is skipped without a notice; the other entries are
        // still listed.
        if (!Fs::open(file, Places::resolve(QString::fromLatin1(db)), QIODevice::ReadOnly))
            continue;
        all += AppDatabase::parse(file.readAll());
    }
    return all;
}

QString F_Dialog::getDirectory()
{
    auto *dialog = new ZBaseDialog(nullptr, "F_Dialog", true);
    auto *vbox = new QVBoxLayout(dialog);
    vbox->setContentsMargins(0, 0, 0, 0);
    auto *list = new Sotr_ListBox(dialog, 0);
    list->setFrameStyle(0);
    vbox->addWidget(list);
    list->stext(entries());
    list->setCurrentItem(0);

    auto *buttons = new QHBoxLayout;
    vbox->addLayout(buttons);
    auto *ok = new ZPushButton(CN("OK   "), dialog);
    auto *cancel = new ZPushButton(CN("Cancel"), dialog);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QWidget::close);
    QObject::connect(list, &Sotr_ListBox::chosen, dialog, &QDialog::accept);
    dialog->resize(220, 240);
    list->setFocus();

    // A test may answer with the name of the row to choose; a null text is Cancel.
    ModalRequest request {
        QStringLiteral("openwith"), QString(), QString(), {ok->text(), cancel->text()}, QString()};
    QStringList names;
    for (const OpenWithEntry &e : list->entries())
        names << e.name;
    request.text = names.join(QLatin1Char('\n'));

    QString result;
    bool accepted = false;
    if (const auto answer = ModalSeam::ask(request)) {
        // The name must match whole, padding spaces included. An unknown one gives -1 and counts
        // as Cancel; of equal names the first row wins.
        const int row = answer->text.isNull() ? -1 : int(names.indexOf(answer->text));
        accepted = answer->button == 0 && row >= 0;
        if (accepted)
            list->setCurrentItem(row);
    } else {
        accepted = dialog->exec() == QDialog::Accepted;
    }
    if (accepted && !list->Istr().isEmpty())
        result = list->Istr();
    // The dialog has no parent to delete it and takes the list with it, so Istr is read before
    // this.
    delete dialog;
    return result;
}
