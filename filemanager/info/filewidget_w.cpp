#include "filewidget_w.h"

#include "filename.h"
#include "fs.h"
#include "pathparts.h"
#include "settings.h"
#include "shell.h"
#include "zmultilineedit.h"
#include "zpushbutton.h"

#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QTextDocument>

namespace {

// The folder that holds path ("/" for an entry at the root).
QString folderOf(const QString &path)
{
    const QString parent = PathParts::parent(path);
    return parent.isEmpty() ? QStringLiteral("/") : parent;
}

QString dateText(const QString &path)
{
    return Fs::lastModified(path).toString();
}

} // namespace

FileWidget_W::FileWidget_W(QWidget *parent, QString path)
    : ZMainWidget(CN("File info"), true, parent),
      m_path(path.startsWith(QLatin1Char('/')) ? path : PathParts::join(QDir::currentPath(), path))
{
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("Nlabel"));
    // Names are shown as they are: "<b>" in a name is part of it.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_label->setWordWrap(true);
    const int buttonHeight = UTIL_PushButton::defaultHeight();

    if (Fs::isFile(m_path)) {
        const QString name = PathParts::last(m_path);
        const int dot = int(name.lastIndexOf(QLatin1Char('.')));
        m_text = CN("Title: ") + CN("\nType: ") + (dot >= 0 ? name.mid(dot + 1) : QString())
            + QLatin1Char('\n') + CN("\nDir:  ") + folderOf(m_path) + QLatin1Char('\n')
            + CN("\nSize: ") + cSize(Fs::size(m_path)) + QLatin1Char('\n') + CN("\nChange:\n\n")
            + dateText(m_path) + QStringLiteral("\n\n");
        showText();
    } else {
        // Anything that is not a file, also a path that is gone, is measured as a folder.
        WDir(m_path);
    }
    setContentWidget(m_label);
    m_label->show();
    // The text starts at (2, 30) of the window, just below the title bar, and stays clear
    // of the buttons. (Set once the label is in place: placing it resets its margins.)
    m_label->setContentsMargins(2, 30 - getTitleBarWidget()->height(), 2, buttonHeight);

    m_name = new ZMultiLineEdit(this, false, 1, "Edit");
    m_name->setText(FileName::display(PathParts::last(m_path)));
    m_name->setReadOnly(true);
    // The name stands to the right of "Title: " on the label's first line, one line high
    // so that the type below it stays in view.
    m_name->setFrameStyle(QFrame::NoFrame);
    m_name->document()->setDocumentMargin(1);
    m_name->setFixedHeight(m_label->fontMetrics().lineSpacing());
    const int x = width() / 4 - 10;
    m_name->setGeometry(x, buttonHeight + 4, width() - x - 2, m_name->height());
    m_name->raise();
    m_name->show();

    const int w = UTIL_PushButton::defaultWidth();
    const int y = height() - buttonHeight + 3;
    const int h = buttonHeight - 2;
    m_menu = new UTIL_PushButton(QStringLiteral("CST_Menu"), QString(), this, {}, w, h);
    m_menu->move(0, y);
    m_filler = new UTIL_PushButton(QString(), QString(), this, {}, width() - 2 * w, h);
    m_filler->move(w, y);
    m_back = new UTIL_PushButton(QStringLiteral("CST_Back"), QString(), this, {}, w, h);
    m_back->setObjectName(QStringLiteral("back"));
    m_back->move(width() - w, y);
    for (UTIL_PushButton *b : {m_menu, m_filler, m_back})
        b->show();
    connect(m_back, &QPushButton::clicked, this, &QWidget::close);
}

FileWidget_W::~FileWidget_W() = default;

QString FileWidget_W::cSize(qint64 bytes)
{
    if (bytes > 1073741823)
        return QString::number(bytes / 1073741824) + CN(" GB");
    if (bytes >= 1048576)
        return QString::number(bytes / 1048576) + CN(" MB");
    if (bytes >= 1024)
        return QString::number(bytes / 1024) + CN(" KB");
    return QString::number(bytes) + CN(" B");
}

bool FileWidget_W::measuring() const
{
    return m_du && m_du->isRunning();
}

void FileWidget_W::WDir(QString path)
{
    // du's total comes on its output; nothing is written to the application folder.
    setFolderText(QStringLiteral("\u2026"));
    if (!m_du) {
        m_du = new Shell::Job(this);
        connect(m_du, &Shell::Job::finished, this, &FileWidget_W::measured);
    }
    m_du->start(QStringLiteral("/usr/bin/du -sh ") + Shell::word(path));
}

void FileWidget_W::setFolderText(const QString &size)
{
    m_text = CN("Title: ") + CN("\nType :Directory") + CN("\nDir:  ") + folderOf(m_path)
        + QLatin1Char('\n') + CN("\nSize: ") + size + QLatin1Char('\n') + CN("\nChange:\n\n")
        + dateText(m_path) + QStringLiteral("\n\n");
    showText();
}

void FileWidget_W::measured(const Shell::Result &)
{
    if (m_closed) {
        // Closed while du ran: nothing is left to show.
        deleteLater();
        return;
    }
    // The size column of du's line: what precedes the first tab.
    setFolderText(
        FileName::decode(m_du->output()).split(QLatin1Char('\t'), Qt::SkipEmptyParts).value(0));
}

void FileWidget_W::showText()
{
    // A long path may break after any "/"; kept bytes show as U+FFFD.
    QString shown = FileName::display(m_text);
    shown.replace(QLatin1Char('/'), QStringLiteral("/\u200b"));
    m_label->setText(shown);
}

void FileWidget_W::closeEvent(QCloseEvent *e)
{
    ZMainWidget::closeEvent(e);
    if (!e->isAccepted())
        return;
    m_closed = true;
    if (measuring())
        m_du->stop(); // measured() frees the window once du has ended
    else
        deleteLater();
}
