/*
 * Shows the programs as rows and turns the current one into a shell command. A row number is also
 * the index into m_entries, which painting and Istr rely on, so stext replaces rows and entries
 * together.
 */
#include "sotr_listbox.h"

#include "filename.h"
#include "places.h"
#include "shell.h"

#include <QKeyEvent>
#include <QPainter>

Sotr_ListBox::Sotr_ListBox(QWidget *parent, unsigned int)
    : UTIL_ListBox(QStringLiteral("ezx_util_list"), parent),
      m_cardFolder(Places::resolve(QString::fromLatin1(Places::CardDownload))),
      m_phoneFolder(Places::resolve(QString::fromLatin1(Places::PhoneDownload)))
{
}

Sotr_ListBox::~Sotr_ListBox() = default;

void Sotr_ListBox::stext(const QList<OpenWithEntry> &entries)
{
    clear();
    m_entries = entries;
    reserve(int(entries.size()));
    for (qsizetype i = 0; i < entries.size(); ++i)
        new Sotr_ListBoxItem(this);
}

QString Sotr_ListBox::Istr() const
{
    const int row = currentItem();
    if (row < 0 || row >= m_entries.size())
        return QString(QLatin1String(""));
    const OpenWithEntry &e = m_entries.at(row);
    // Tested before kind, so it holds for built-in programs too. The added slash keeps a folder
    // whose name merely begins like the card's from matching.
    if (e.place.startsWith(QLatin1String(Places::Card) + QLatin1Char('/')))
        return QStringLiteral("0");
    // The folder and program names come from a file on the card: one shell word each time.
    if (e.kind == QLatin1String("0"))
        return Shell::word(m_cardFolder + e.place + QLatin1Char('/') + e.program);
    if (e.kind == QLatin1String("2"))
        return Shell::word(Places::resolve(e.place));
    // Nothing is put between folder and place: place App and program run add App/run to the
    // folder.
    return Shell::word(m_phoneFolder + e.place + QLatin1Char('/') + e.program);
}

void Sotr_ListBox::paintCell(QPainter *p, int row, int column)
{
    UTIL_ListBox::paintCell(p, row, column);
    if (row < 0 || row >= m_entries.size())
        return;
    p->drawPixmap(5, 0, m_icons.getIcon(QStringLiteral("FMMS_File_Game_S.g")));
    drawRowText(p, 35, 19, FileName::display(m_entries.at(row).name));
}

void Sotr_ListBox::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Select:
        // With no current row the key is swallowed and nothing is emitted.
        if (currentItem() >= 0)
            emit chosen();
        break;
    default:
        UTIL_ListBox::keyPressEvent(e);
    }
}
