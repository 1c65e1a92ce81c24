#pragma once

#include "zmainwidget.h"

#include <QPointer>

class FileBrowser;
class QEventLoop;
class QPopupMenu;
class ZMultiLineEdit;
class ZPushButton;

// The save dialog of Edit: a name field above the folder list, run modally by exec().
class FileDialog : public ZMainWidget {
    Q_OBJECT
public:
    // The patterns of the files the dialog lists.
    static const char *const NameFilter;

    FileDialog(const QString &label, bool editorMode, QWidget *parent = nullptr,
               const char *name = nullptr, Qt::WindowFlags f = {});
    ~FileDialog() override;

    // Shows the dialog and waits in a nested event loop until it ends; 1 accepted, 0 not.
    int exec();
    void setDir(const QString &path);
    // currentPath, "/" and the name: a highlighted file's own name, or the typed name with
    // its white space simplified.
    QString getFileName() const;
    QString getFilePath() const;

protected slots:
    virtual void done(int r);
    virtual void accept();
    virtual void reject();

protected:
    void closeEvent(QCloseEvent *e) override;

private slots:
    void selectMenu(int id);
    void filePicked(bool picked);
    void textChanged();

private:
    void deleteFile();
    bool answeredBySeam();

    ZMultiLineEdit *nameEdit;
    FileBrowser *browser;
    ZPushButton *okButton;
    ZPushButton *backButton;
    QPopupMenu *dialogMenu;
    int result = 0;
    bool inLoop = false;

    int deleteItem;
    int systemItem;
    int phoneItem;
    int cardItem;
    int setupItem;
    QPointer<QEventLoop> m_loop;
    // The name of the file last highlighted, bytes kept; null when a folder was.
    QString m_pickedName;
};
