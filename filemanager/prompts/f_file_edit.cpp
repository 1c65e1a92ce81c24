#include "f_file_edit.h"

#include "promptdialog.h"
#include "zmultilineedit.h"

#include <QRegularExpression>

QString F_File_Edit::getDirectory(const QString &label, const QString &text)
{
    QString typed;
    {
        PromptDialog dialog(label, 120);
        // Line breaks and ? / < > \ : " * are refused: the card's file system holds no such names.
        dialog.field()->setFilter(QRegularExpression(QStringLiteral("[^\\n\\r?/<>\\\\:\"*]")),
                                  true);
        dialog.field()->setText(text);
        typed = dialog.run(QStringLiteral("name"));
    }
    if (typed.isEmpty())
        return QString();
    return typed;
}
