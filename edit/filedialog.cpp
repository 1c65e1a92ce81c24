/*
 * Runs a modal dialog that yields a folder and a file name for saving, and can also delete a
 * listed file. Highlighting a row in the browser calls filePicked, which fills the name field, and
 * a change of the field in turn switches the middle key on or off. The middle and right keys and
 * the close event all end in done(), which stops the loop in exec(). The caller reads
 * getFileName() and getFilePath() afterwards, while the dialog still exists.
 */
#include "filedialog.h"

#include "filebrowser.h"
#include "filename.h"
#include "fs.h"
#include "modalseam.h"
#include "pathparts.h"
#include "places.h"
#include "qpopupmenu.h"
#include "settings.h"
#include "util_cst.h"
#include "zglobal.h"
#include "zmessagebox.h"
#include "zmultilineedit.h"
#include "zpushbutton.h"
#include "zscrollview.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <unistd.h>

// Blank-separated wildcards; the browser splits them and matches each ignoring case.
const char *const FileDialog::NameFilter
    = "*.cfg *.dhm *.ini *.lin *.phm *.sh *.txt *.htm *.html *.xml";

namespace {

// Characters a file name may hold: all but line breaks, the path separator and the ones
// the phone's file systems refuse.
const char *const NameCharacters = "[^\\n\\r?/<>\\\\:\"*]";

bool isUnderSystemFolder(const QString &path)
{
    // The browser normally holds a canonical path, while the configured folder may be reached
    // through a link, so both forms are compared.
    const QString resolved = Places::resolve(QString::fromLatin1(Places::System));
    const QString canonical = Fs::canonicalPath(resolved);
    for (const QString &folder : {resolved, canonical}) {
        // An empty canonical path has to be skipped: with the slash added it would match every
        // absolute path. The slash also keeps siblings apart: for /a/sys, /a/sys/x matches and
        // /a/sys2/x does not.
        if (!folder.isEmpty() && (path == folder || path.startsWith(folder + QLatin1Char('/'))))
            return true;
    }
    return false;
}

} // namespace

FileDialog::FileDialog(const QString &label, bool editorMode, QWidget *parent, const char *name,
                       Qt::WindowFlags f)
    : ZMainWidget(editorMode, parent, name, f)
{
    getTitleBarWidget()->hide();
    auto *box = new QWidget(this);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    const int lineHeight = ZGlobal::getLineHeight();
    auto *nameView = new ZScrollView(box, "nameView");
    nameView->setMinimumSize(width(), 3 * lineHeight);
    nameView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    // The field's own size hint is that of a full editor; the name takes three lines.
    nameView->setMaximumHeight(3 * lineHeight);
    nameView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    nameEdit = new ZMultiLineEdit(nullptr, true, 3, "nameEdit");
    nameEdit->setBackgroundRole(QPalette::Base); // also under the label
    nameEdit->setAutoFillBackground(true);
    const QString labelText = CN("Filename:");
    const int labelWidth = QFontMetrics(QApplication::font()).horizontalAdvance(labelText) + 3;
    // The label lies over the field's indent, so it reads as the start of the first line.
    auto *nameLabel = new QLabel(labelText, nameEdit);
    nameLabel->setObjectName(QStringLiteral("nameLabel"));
    nameLabel->setMinimumSize(labelWidth, lineHeight);
    const int frame = nameEdit->frameWidth();
    nameLabel->setGeometry(frame + 2, frame, labelWidth, lineHeight);
    // With a labelWidth of 60 the label ends 62 pixels past the frame and the indent is 63, so the
    // text starts clear of it.
    nameEdit->setIndent(labelWidth + 3);
    nameEdit->setFilter(QRegularExpression(QString::fromLatin1(NameCharacters)), true);
    nameView->addChild(nameEdit, 1);
    column->addWidget(nameView);

    browser = new FileBrowser(QString::fromLatin1(NameFilter), box, "browser");
    // The browser has already listed the working directory; if the phone folder cannot be read,
    // that listing stays.
    browser->setDir(Places::resolve(QString::fromLatin1(Places::Phone)));
    browser->setFrameShape(QFrame::NoFrame);
    browser->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(browser, &FileBrowser::isFilePicked, this, &FileDialog::filePicked);
    column->addWidget(browser, 1);
    setContentWidget(box);

    auto *cst = new UTIL_CST(this, label, QStringLiteral("CST_Menu"), QStringLiteral("CST_Back"));
    okButton = cst->getMidBtn();
    okButton->setEnabled(false);
    connect(okButton, &QPushButton::clicked, this, &FileDialog::accept);
    connect(nameEdit, &QPlainTextEdit::textChanged, this, &FileDialog::textChanged);
    backButton = cst->getRightBtn();
    connect(backButton, &QPushButton::clicked, this, &FileDialog::reject);

    dialogMenu = new QPopupMenu(this, "dialogMenu");
    deleteItem = dialogMenu->insertItem(CN("Delete"));
    dialogMenu->insertSeparator();
    systemItem = dialogMenu->insertItem(CN("System Dir"));
    phoneItem = dialogMenu->insertItem(CN("Phone Dir"));
    cardItem = dialogMenu->insertItem(CN("SD Card  "));
    dialogMenu->insertSeparator();
    setupItem = dialogMenu->insertItem(CN("Ezx Setup  "));
    dialogMenu->setItemEnabled(deleteItem, false);
    connect(dialogMenu, &QPopupMenu::activated, this, &FileDialog::selectMenu);
    cst->getLeftBtn()->setPopup(dialogMenu);
    setCSTWidget(cst);
    browser->setFocus();
}

FileDialog::~FileDialog()
{
    if (m_loop)
        m_loop->exit();
}

int FileDialog::exec()
{
    // Stays 0 unless done() or a test answer changes it, so a loop ended in another way counts as
    // not accepted.
    result = 0;
    if (answeredBySeam())
        return result;
    setWindowModality(Qt::ApplicationModal);
    show();
    if (!inLoop) {
        inLoop = true;
        QEventLoop loop;
        // m_loop is a QPointer and becomes null by itself once this local loop is gone.
        m_loop = &loop;
        loop.exec(QEventLoop::DialogExec);
    }
    return result;
}

// A test may answer the dialog with the full path of the chosen file, or a null text.
bool FileDialog::answeredBySeam()
{
    const ModalRequest request {
        QStringLiteral("savefile"), okButton->text(), QString(), {okButton->text()}, getFilePath()};
    const std::optional<ModalAnswer> answer = ModalSeam::ask(request);
    if (!answer)
        return false;
    // A null text leaves result at 0, a cancel; the true returned below keeps the window from
    // being shown.
    if (!answer->text.isNull()) {
        setDir(PathParts::parent(answer->text));
        m_pickedName = PathParts::last(answer->text);
        nameEdit->setText(FileName::display(m_pickedName));
        result = 1;
    }
    return true;
}

void FileDialog::done(int r)
{
    hide();
    if (inLoop) {
        inLoop = false;
        if (m_loop)
            m_loop->exit();
    }
    // exit() only asks the loop to stop, so exec() reads result after this assignment.
    result = r;
}

void FileDialog::accept()
{
    done(1);
}

void FileDialog::reject()
{
    done(0);
}

void FileDialog::closeEvent(QCloseEvent *e)
{
    e->accept();
    // Closing counts as a cancel. Without this call the window would be gone while exec() kept
    // waiting in its loop.
    reject();
}

void FileDialog::setDir(const QString &path)
{
    browser->setDir(path);
}

QString FileDialog::getFileName() const
{
    // A highlighted name is the entry's own, blanks and bytes as they are; only a typed one
    // has its white space folded.
    const QString typed = nameEdit->text();
    // Editing the field does not clear m_pickedName; the comparison just fails and the typed text
    // is used, so " a   b.txt " becomes "a b.txt".
    const bool picked = !m_pickedName.isNull() && typed == FileName::display(m_pickedName);
    return PathParts::join(browser->currentPath(), picked ? m_pickedName : typed.simplified());
}

QString FileDialog::getFilePath() const
{
    return browser->currentPath();
}

void FileDialog::selectMenu(int id)
{
    const char *folder = nullptr;
    if (id == deleteItem)
        deleteFile();
    else if (id == systemItem)
        folder = Places::System;
    else if (id == phoneItem)
        folder = Places::Phone;
    else if (id == cardItem)
        folder = Places::Card;
    else if (id == setupItem)
        folder = Places::EzxSetup;
    if (folder)
        browser->setDir(Places::resolve(QString::fromLatin1(folder)));
}

void FileDialog::filePicked(bool picked)
{
    QListWidgetItem *current = browser->currentItem();
    // The name comes from the row's stored data, not its shown text, which may differ in bytes.
    // For a folder it becomes null, so getFileName() uses what is typed next.
    m_pickedName = picked && current ? FileBrowser::nameOf(current) : QString();
    nameEdit->setText(FileName::display(m_pickedName));
    dialogMenu->setItemEnabled(deleteItem, picked);
}

void FileDialog::textChanged()
{
    okButton->setEnabled(!nameEdit->text().isEmpty());
}

void FileDialog::deleteFile()
{
    const QString target = browser->selectedFile();
    QString question = CN("Really delete the file?");
    const bool warned = isUnderSystemFolder(target);
    if (warned) {
        question.prepend(tr("<qt><p>I'am <b>not responsible for any damage</b> you made on your "
                            "phone!</p></qt>"));
    }
    // The file may have vanished since it was highlighted. After a deletion selectedFile() can
    // still hold the old path, as the browser ignores the "no row" report, and this check then
    // ends a second Delete.
    if (target.isEmpty() || !Fs::exists(target))
        return;
    // The 1 makes Cancel the button chosen by the centre key. Rich text is needed only when the
    // warning with its markup was prepended.
    const int answer = ZMessageBox::information(this, QStringLiteral("Dialog_Empty_Trash.gif"),
                                                question, CN("Delete"), CN("Cancel"), QString(), 1,
                                                warned ? Qt::RichText : Qt::PlainText);
    // Button 0 is Delete. The path is encoded back to the entry's own bytes for unlink, and the
    // folder is listed again only when the file is really gone.
    if (answer == 0 && ::unlink(FileName::encode(target).constData()) == 0)
        browser->setDir(browser->currentPath());
}
