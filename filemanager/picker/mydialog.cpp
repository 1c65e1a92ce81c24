/*
 * Lets the user pick a folder: ModalSeam may answer first, otherwise a modal dialog with a
 * DirectoryView and two buttons is built, run and taken down, and the highlighted item's path is
 * returned.
 */
#include "mydialog.h"

#include "directory.h"
#include "directoryview.h"
#include "modalseam.h"
#include "settings.h"
#include "zbasedialog.h"
#include "zpushbutton.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

QString MyDialog::getDirectory(const QString &start)
{
    const ModalRequest request {QStringLiteral("folder"),
                                CN("SelectFolder"),
                                QString(),
                                {CN("SelectFolder"), CN("Cancel")},
                                start};
    if (auto answer = ModalSeam::ask(request))
        return answer->text;

    auto *dialog = new ZBaseDialog(nullptr, "MyDialog", true);
    auto *vbox = new QVBoxLayout(dialog);
    vbox->setContentsMargins(0, 0, 0, 0);

    auto *view = new DirectoryView(dialog, "DirectoryView", true);
    view->setColumnCount(1);
    view->setHeaderLabels({CN("Directory")});
    view->header()->hide();
    const QFileInfoList drives = QDir::drives();
    for (const QFileInfo &drive : drives) {
        auto *top = new Directory(view, drive.filePath());
        // A lone top item is opened here because setDir leaves it as it is when start has no
        // pieces, as with "/".
        if (drives.size() <= 1)
            top->setOpen(true);
    }
    view->setIndentation(10);
    view->setAllColumnsShowFocus(true);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Needs the drives in place, since setDir searches down from the first top-level item.
    view->setDir(start);
    vbox->addWidget(view);

    auto *buttons = new QHBoxLayout;
    auto *select = new ZPushButton(CN("SelectFolder"), dialog, "SelectFolder");
    auto *cancel = new ZPushButton(CN("Cancel"), dialog, "Cancel");
    QObject::connect(select, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    buttons->addWidget(select);
    buttons->addWidget(cancel);
    dialog->setSoftKeys(select, nullptr, cancel);
    vbox->addLayout(buttons);

    dialog->resize(220, 240);
    view->setFocus(); // the keys walk the tree from the start
    QString result;
    // Read while the view still exists; without an accepted dialog or a current item, result stays
    // null.
    if (dialog->exec() == QDialog::Accepted && view->currentItem())
        result = view->fullPath(view->currentItem());

    // Children go before the dialog: each leaves its parent as it is destroyed, so the dialog does
    // not delete it again.
    delete select;
    delete cancel;
    delete buttons;
    delete view;
    delete vbox;
    delete dialog;
    return result;
}
