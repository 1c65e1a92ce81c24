#pragma once

#include "zmainwidget.h"

#include <QString>

class QLabel;
class UTIL_PushButton;
class ZMultiLineEdit;
namespace Shell {
class Job;
struct Result;
} // namespace Shell

// Facts about one file or folder: name, type, folder, size and time of last change. A
// folder's size is the disk use of its tree, measured by du while the window is open: the
// size reads "…" until du has finished. Back closes the window, stops du and frees it.
class FileWidget_W : public ZMainWidget {
    Q_OBJECT
public:
    FileWidget_W(QWidget *parent, QString path);
    ~FileWidget_W() override;

    // A size for people: the number of whole GB, MB or KB, or of bytes, a blank, the unit.
    static QString cSize(qint64 bytes);

    // The information text, as the label shows it before names are made printable.
    QString text() const { return m_text; }
    // True while du measures the folder.
    bool measuring() const;

    // Fills the text for a folder and starts measuring it.
    void WDir(QString path);

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void setFolderText(const QString &size);
    void measured(const Shell::Result &result);
    void showText();

    QString m_path;
    QString m_text;
    QLabel *m_label = nullptr;
    ZMultiLineEdit *m_name = nullptr;
    UTIL_PushButton *m_menu = nullptr;
    UTIL_PushButton *m_filler = nullptr;
    UTIL_PushButton *m_back = nullptr;
    Shell::Job *m_du = nullptr;
    bool m_closed = false;
};
