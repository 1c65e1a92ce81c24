#pragma once

#include <QImage>
#include <QString>

// The 240×320 phone screen as a person would see it: every visible top-level window
// (main windows first, then dialogs and popup menus) painted at its place on black.
QImage grabPhoneScreen();

// Saves grabPhoneScreen() as <dir>/<name>.png when TARNEL_SCREENSHOT_DIR names a folder;
// returns the path written, or "" when screenshots are not asked for.
QString savePhoneScreen(const QString &name);
