/*
 * Asks for a password and compares it with the PassWord lines of system.txt, stopping at the first
 * match; the file is read only after something was typed.
 */
#include "f_login.h"

#include "password.h"
#include "promptdialog.h"
#include "settings.h"
#include "zmultilineedit.h"

QString F_Login::getDirectory()
{
    QString typed;
    {
        PromptDialog dialog(CN("Enter password"), 100);
        dialog.field()->setEchoMode(ZMultiLineEdit::Password);
        typed = dialog.run(QStringLiteral("password"));
    }
    if (typed.isEmpty())
        return QString();

    bool opened = false;
    const QStringList lines = Ini::readLines(QStringLiteral("system.txt"), &opened);
    if (!opened)
        return QString();
    for (const QString &line : lines) {
        const QStringList pieces = Ini::splitLine(line);
        // The size test comes first, so a line without a value is skipped before at(1) would read
        // past the list.
        if (pieces.size() >= 2 && pieces.at(0) == QLatin1String("PassWord")
            && Password::matches(typed, pieces.at(1)))
            return QStringLiteral("1");
    }
    return QString();
}
