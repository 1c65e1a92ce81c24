#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class F_File_6_N;
class FMy_ListBox;
class QWidget;
class UTIL_ListBox;
class ZPushButton;

// Driving the multi-select window as a user does: taps on rows, the soft keys, its menu.
namespace SelectTest {

// A tap on row (which must be in view) of the window's list: press and release over it.
void tapRow(F_File_6_N &w, int row);
void tapRow(UTIL_ListBox *list, int row);

// Opens the menu of button (a soft key with a popup) by clicking the key and chooses the
// item with this text by clicking it. False when the menu or the item did not show.
bool chooseFromKey(ZPushButton *button, const QString &text);

// The ticks of the window's rows as a string: "x" ticked, "." not, in row order.
QString ticks(const F_File_6_N &w);
QString ticks(const FMy_ListBox *list);

// Entries named MARK* anywhere under folder: what a name taken apart by the shell makes.
QStringList markers(const QString &folder);

// HOME and TMPDIR inside a temporary folder of the test's own for as long as it lives.
class OwnHome {
public:
    OwnHome();
    ~OwnHome();

private:
    QTemporaryDir m_dir;
    QByteArray m_home, m_tmp;
    bool m_hadHome, m_hadTmp;
};

} // namespace SelectTest
