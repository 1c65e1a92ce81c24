#pragma once

#include "textfile.h"
#include "zmainwidget.h"

class QPopupMenu;
class QTextCodec;
class TextLoader;
class ZMultiLineEdit;
class ZScrollView;

// The encoding of every read and write of the edited file.
extern QTextCodec *F_codec;

// The text editor's main window: one file, five encodings, word wrap and full screen.
class TextEditor : public ZMainWidget {
    Q_OBJECT
public:
    explicit TextEditor(bool editorMode, QWidget *parent = nullptr, const char *name = nullptr,
                        Qt::WindowFlags f = {});

    void showAboutDialog();
    void showSaveDialog();

signals:
    // The whole text of the last read is in the field (a long one arrives in slices).
    void textLoaded();

protected:
    void closeEvent(QCloseEvent *e) override;

private slots:
    void selectMenu(int id);
    void menuSelect(int id);
    void load(QString path);
    void loads(QString path);
    void save();
    void saveAs(const QString &path);
    QString iniRead(QString key);
    void iniWrite(QString key, QString value);

private:
    // What became of the last attempt to save.
    // Kept: the user refused to replace a file or to lose characters; Failed: the file
    // could not be written.
    enum class SaveOutcome { Written, NotWritten, Kept, Failed };

    bool askChanges(); // the unsaved-changes question; true when the caller may go on
    void loadFinished();
    void toggleWordWrap();
    void toggleFullScreen();

    ZScrollView *sv;
    ZMultiLineEdit *edit;
    TextLoader *loader;
    QString fileName;
    QString lastDir;
    bool askReplace = true;
    int codecItems[5];
    int wrapItem;
    int fullItem;
    int aboutItem;
    int saveItem;
    int saveAsItem;
    QPopupMenu *mainMenu;
    QPopupMenu *codeMenu;

    TextFile::Layout m_layout; // line ends and marks of the file as read
    bool m_readExact = true; // written back unchanged, the text gives the file's bytes
    SaveOutcome m_saveOutcome = SaveOutcome::NotWritten;
    // The file the text was read from or last written to: "Save file" replaces only it
    // without asking. Empty while the text belongs to no file.
    QString m_ownFile;
};
