#include "texteditor.h"

#include "encodingtable.h"
#include "filedialog.h"
#include "fs.h"
#include "qpopupmenu.h"
#include "settings.h"
#include "textloader.h"
#include "util_cst.h"
#include "zmessagebox.h"
#include "zmultilineedit.h"
#include "zpushbutton.h"
#include "zscrollview.h"

#include <QCloseEvent>
#include <QLabel>
#include <QTextCodec>

QTextCodec *F_codec = nullptr;

namespace {
const QString WaitingIcon = QStringLiteral("Dialog_Waiting.gif");
const QString ErrorIcon = QStringLiteral("Dialog_Error.gif");
} // namespace

TextEditor::TextEditor(bool editorMode, QWidget *parent, const char *name, Qt::WindowFlags f)
    : ZMainWidget(editorMode, parent, name, f)
{
    // The text takes all of the window above the soft keys.
    getTitleBarWidget()->hide();
    sv = new ZScrollView(this, "sv");
    sv->enableClipper(true);
    edit = new ZMultiLineEdit(nullptr, false, 10, "edit");
    edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    sv->addChild(edit, 1);
    edit->setEdited(false);
    setContentWidget(sv);
    loader = new TextLoader(edit, this);
    connect(loader, &TextLoader::finished, this, &TextEditor::loadFinished);

    auto *cst
        = new UTIL_CST(this, CN("Save"), QStringLiteral("CST_Menu"), QStringLiteral("CST_Exit"));
    connect(cst->getRightBtn(), &QPushButton::clicked, this, &QWidget::close);
    connect(cst->getMidBtn(), &QPushButton::clicked, this, &TextEditor::save);

    codeMenu = new QPopupMenu(this, "codeMenu");
    for (int row = 0; row < EncodingTable::Count; ++row)
        codecItems[row] = codeMenu->insertItem(CN(EncodingTable::at(row).itemText));
    connect(codeMenu, &QPopupMenu::activated, this, &TextEditor::menuSelect);

    mainMenu = new QPopupMenu(this, "mainMenu");
    aboutItem = mainMenu->insertItem(CN("About   "));
    mainMenu->insertSeparator();
    mainMenu->insertItem(CN("Code  "), codeMenu);
    mainMenu->insertSeparator();
    wrapItem = mainMenu->insertItem(CN("Word wrap "));
    saveItem = mainMenu->insertItem(CN("Save file"));
    saveAsItem = mainMenu->insertItem(CN("Save as  "));
    fullItem = mainMenu->insertItem(CN("Fullscreen"));
    connect(mainMenu, &QPopupMenu::activated, this, &TextEditor::selectMenu);
    cst->getLeftBtn()->setPopup(mainMenu);
    setCSTWidget(cst);

    const Ini::Snapshot system;
    for (int item : codecItems)
        codeMenu->setItemChecked(item, false);
    const int row = EncodingTable::rowOfValue(system.value(QStringLiteral("Codec")));
    F_codec = EncodingTable::codec(row);
    codeMenu->setItemChecked(codecItems[row], true);

    // The wrapping first: the text is then laid out once, not again for another mode.
    const bool wrap = system.value(QStringLiteral("newline")) != QLatin1String("0");
    edit->setWordWrap(wrap ? 1 : 0);
    mainMenu->setItemChecked(wrapItem, wrap);
    mainMenu->setItemChecked(fullItem, false);

    askReplace = true;
    const QString file = system.value(QStringLiteral("TXTFile"));
    load(file);
    fileName = file;
}

void TextEditor::selectMenu(int id)
{
    if (id == aboutItem)
        showAboutDialog();
    else if (id == saveItem)
        save();
    else if (id == saveAsItem)
        showSaveDialog();
    else if (id == wrapItem)
        toggleWordWrap();
    else if (id == fullItem)
        toggleFullScreen();
}

void TextEditor::menuSelect(int id)
{
    int row = -1;
    for (int i = 0; i < EncodingTable::Count; ++i) {
        if (codecItems[i] == id)
            row = i;
    }
    if (row < 0)
        return;
    for (int item : codecItems)
        codeMenu->setItemChecked(item, false);
    codeMenu->setItemChecked(codecItems[row], true);
    iniWrite(QStringLiteral("Codec"), QString::fromLatin1(EncodingTable::at(row).value));
    F_codec = EncodingTable::codec(row);
    // The new encoding stays in force even when the question keeps the old text.
    loads(fileName);
}

void TextEditor::load(QString path)
{
    const QString own = std::exchange(m_ownFile, path);
    if (!loader->start(path, F_codec)) {
        m_ownFile = own; // the text is still the one it was
        ZMessageBox::timerMessage(this, ErrorIcon, CN("Fail to open "), 1, 1);
    }
}

void TextEditor::loadFinished()
{
    m_layout = loader->layout();
    m_readExact = loader->exact();
    if (!loader->readWhole()) {
        // Only part of the file is in the field: saving it must not replace the file unasked.
        m_ownFile.clear();
        ZMessageBox::timerMessage(this, ErrorIcon, CN("Fail to open "), 1, 1);
    }
    emit textLoaded();
}

void TextEditor::loads(QString path)
{
    if (edit->edited() && !askChanges())
        return;
    load(path);
}

// "Save" writes first; unless the text was written, the caller must not go on and drop it:
// the save dialog was cancelled, the user refused to replace a file or to lose characters,
// or the write failed. Cancel is the button the centre key chooses.
bool TextEditor::askChanges()
{
    const int answer
        = ZMessageBox::information(this, WaitingIcon, CN("FileHas Change.Save changes?"),
                                   CN("Save"), CN("Discard"), CN("Cancel"), 2);
    if (answer == 0) {
        save();
        return m_saveOutcome == SaveOutcome::Written;
    }
    return answer == 1;
}

void TextEditor::save()
{
    m_saveOutcome = SaveOutcome::NotWritten;
    if (fileName.isEmpty()) {
        showSaveDialog();
        return;
    }
    // Only the file the text was read from (or written to) is replaced without asking: not
    // one the user refused to replace, nor one that could not be read.
    askReplace = fileName != m_ownFile;
    saveAs(fileName);
    askReplace = true;
}

void TextEditor::showSaveDialog()
{
    m_saveOutcome = SaveOutcome::NotWritten;
    auto *dialog = new FileDialog(CN("Save"), true, this);
    if (!lastDir.isEmpty())
        dialog->setDir(lastDir);
    if (dialog->exec() == 1) {
        fileName = dialog->getFileName();
        lastDir = dialog->getFilePath();
        saveAs(fileName);
    }
    delete dialog;
}

void TextEditor::saveAs(const QString &path)
{
    m_saveOutcome = SaveOutcome::NotWritten;
    if (askReplace && Fs::exists(path)) {
        const int answer = ZMessageBox::information(this, WaitingIcon, CN("FileExist.Replace?    "),
                                                    CN("Replace"), CN("Cancel"), QString(), 1);
        if (answer != 0) {
            // Not replacing leaves the text unsaved: a close must not drop it.
            m_saveOutcome = SaveOutcome::Kept;
            return;
        }
    }
    loader->finish(); // the whole text, and how the file was laid out
    TextFile::Writer writer(F_codec, m_layout);
    loader->writeTo(writer);
    const QByteArray bytes = writer.take();
    // Characters the encoding cannot hold, or bytes of the file the text read does not give
    // back (even unchanged): the file would not hold what it held and what was typed.
    if (!writer.lossless() || !m_readExact) {
        const int answer = ZMessageBox::information(
            this, WaitingIcon, CN("Some chars will be lost in this code.Save anyway?"), CN("Save"),
            CN("Cancel"), QString(), 1);
        if (answer != 0) {
            m_saveOutcome = SaveOutcome::Kept;
            return;
        }
    }
    if (!TextFile::write(path, bytes)) {
        ZMessageBox::information(this, ErrorIcon, CN("Cant read file"), CN("Close"), QString(),
                                 QString(), 1);
        m_saveOutcome = SaveOutcome::Failed;
        return;
    }
    askReplace = true;
    m_ownFile = path;
    edit->setEdited(false);
    m_readExact = true; // the file now holds exactly what the text gives
    m_saveOutcome = SaveOutcome::Written;
    ZMessageBox::timerMessage(this, QStringLiteral("Dialog_Complete.gif"), CN("Save success "), 1,
                              1);
}

void TextEditor::toggleWordWrap()
{
    const bool wrap = iniRead(QStringLiteral("newline")) == QLatin1String("0");
    iniWrite(QStringLiteral("newline"), wrap ? QStringLiteral("1") : QStringLiteral("0"));
    // Only the wrapping changes: the text, typed or not, stays as it is.
    edit->setWordWrap(wrap ? 1 : 0);
    mainMenu->setItemChecked(wrapItem, wrap);
}

void TextEditor::toggleFullScreen()
{
    if (iniRead(QStringLiteral("Twindow")) == QLatin1String("0")) {
        mainMenu->setItemChecked(fullItem, true);
        setGeometry(0, 0, 240, 320);
        iniWrite(QStringLiteral("Twindow"), QStringLiteral("1"));
    } else {
        mainMenu->setItemChecked(fullItem, false);
        const int h = UTIL_PushButton::defaultHeight();
        setGeometry(0, h + 9, 240, 311 - h);
        iniWrite(QStringLiteral("Twindow"), QStringLiteral("0"));
    }
}

void TextEditor::showAboutDialog()
{
    ZMessageBox::information(this, QStringLiteral("Dialog_Exclamatory_Mark.gif"),
                             CN("Edit\nA text editor for ISO 8859-1, GBK, Big5, UTF-8 and "
                                "UTF-16 texts."),
                             CN("OK   "));
}

void TextEditor::closeEvent(QCloseEvent *e)
{
    if (!edit->edited() || askChanges())
        e->accept();
    else
        e->ignore();
}

QString TextEditor::iniRead(QString key)
{
    return Ini::read(key);
}

void TextEditor::iniWrite(QString key, QString value)
{
    Ini::write(key, value);
}
