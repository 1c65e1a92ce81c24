/*
 * Composes a picture of the phone screen from the application's own windows, so no screen has to
 * be read back. The visible windows are sorted from bottom to top and painted in that order, so
 * later ones cover earlier ones.
 */
#include "phonescreen.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QWidget>

QImage grabPhoneScreen()
{
    QImage screen(240, 320, QImage::Format_RGB32);
    screen.fill(Qt::black);
    QPainter p(&screen);
    QList<QWidget *> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && !w->isMinimized())
            windows << w;
    // Plain windows below, then dialogs, then popups, as the window system stacks them.
    auto rank = [](QWidget *w) {
        if (w->windowType() == Qt::Popup || qobject_cast<QMenu *>(w))
            return 2;
        if (w->windowType() == Qt::Dialog || w->isModal())
            return 1;
        return 0;
    };
    // Among windows of one rank, a window opened from another one lies above it.
    auto depth = [](QWidget *w) {
        int d = 0;
        // Counts the windows among the ancestors: a dialog opened from the main window gets 1, one
        // opened from that dialog 2.
        for (QWidget *p = w->parentWidget(); p; p = p->parentWidget())
            d += p->isWindow();
        return d;
    };
    std::stable_sort(windows.begin(), windows.end(), [&](QWidget *a, QWidget *b) {
        // Rank decides before depth, so (1, 2) lies below (2, 0); the stable sort leaves equal
        // pairs in the order Qt listed them.
        return std::pair(rank(a), depth(a)) < std::pair(rank(b), depth(b));
    });
    for (QWidget *w : windows)
        p.drawPixmap(w->geometry().topLeft(), w->grab());
    return screen;
}

QString savePhoneScreen(const QString &name)
{
    const QString dir = qEnvironmentVariable("TARNEL_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return QString();
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    return grabPhoneScreen().save(path) ? path : QString();
}
