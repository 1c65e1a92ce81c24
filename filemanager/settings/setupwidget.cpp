/*
 * Shows the stored settings as a form and writes them back on request. The constructor builds one
 * label and combo box for each entry of a table, adds the password field, and fills them all from
 * the settings. Nothing is stored until the middle button calls frite, which writes the combo
 * indices one after the other, gets the password to store from passwordValue, and closes the
 * window. The table, the labels and the combo boxes share one index, so their order has to agree.
 */
#include "setupwidget.h"

#include "notices.h"
#include "password.h"
#include "settings.h"
#include "util_cst.h"
#include "zmultilineedit.h"
#include "zpushbutton.h"
#include "zscrollview.h"

#include <QComboBox>
#include <QLabel>

namespace {

struct Choice {
    const char *label;
    const char *labelName;
    const char *comboName;
    const char *key;
    int y;
    QList<const char *> items; // index = stored value
};

// The loops run to ChoiceCount, so a new row needs its own enumerator before ChoiceCount in the
// header. The position of an item is the value stored for it: putting one in the middle would give
// settings already saved another meaning.
const Choice choices[] = {
    {"Arrange ", "sotr", "bo_a", "Taxis", 10, {"ByName     ", "ByType     ", "BySize     "}},
    {"SystemFiles", "lp_b", "bo_b", "Hide", 45, {"Hide       ", "Show       "}},
    {"OpenWith ", "lp_c", "bo_c", "click", 80, {"OneTap     ", "DoubleTap  ", "OneTap/Enter"}},
    {"ScreenMode", "lp_e", "bo_c", "window", 115, {"Normal     ", "Fullscreen "}},
};

constexpr int labelX = 5;
constexpr int controlX = 90;
constexpr int passwordX = 85;
// Continues the 35 pixel step of the table's y values: 115 + 35 = 150. A further choice needs this
// row moved down.
constexpr int passwordY = 150;
constexpr int rowHeight = 28;
constexpr int rightMargin = 5;

} // namespace

SetupWidget::SetupWidget(QWidget *parent) : ZMainWidget(CN("Setup   "), true, parent)
{
    sv = new ZScrollView(this, "sv");
    setContentWidget(sv);
    // The rows sit at fixed places of the view's area, which is made tall enough to hold them.
    QWidget *area = sv->container();
    const int width = normalGeometry().width();

    for (int c = 0; c < ChoiceCount; ++c) {
        const Choice &choice = choices[c];
        labels[c] = new QLabel(CN(choice.label), area);
        labels[c]->setObjectName(QString::fromLatin1(choice.labelName));
        labels[c]->setGeometry(labelX, choice.y, controlX - labelX, rowHeight);

        QComboBox *combo = new QComboBox(area);
        combo->setObjectName(QString::fromLatin1(choice.comboName));
        for (const char *item : choice.items)
            combo->addItem(CN(item));
        combo->setGeometry(controlX, choice.y, width - controlX - rightMargin, rowHeight);
        combo->show();
        // Empty, not a number or out of range: the first item.
        bool number = false;
        const int stored = iniRead(QString::fromLatin1(choice.key)).toInt(&number, 10);
        // The index shown here is what frite writes, so an unusable stored value is replaced by 0
        // at the next save.
        combo->setCurrentIndex(number && stored >= 0 && stored < combo->count() ? stored : 0);
        combos[c] = combo;
    }

    // The labels have one slot more than the combo boxes, for the password row.
    labels[ChoiceCount] = new QLabel(CN("Password "), area);
    labels[ChoiceCount]->setObjectName(QStringLiteral("lp_d"));
    labels[ChoiceCount]->setGeometry(labelX, passwordY, passwordX - labelX, rowHeight);
    password = new ZMultiLineEdit(area, true, 1);
    password->setEchoMode(ZMultiLineEdit::Password);
    // The field is filled with the stored value as it is, which may be a hash. The copy lets
    // passwordValue tell an untouched field from a typed password; without it a hash would be
    // hashed again.
    filledPassword = iniRead(QStringLiteral("PassWord"));
    password->setText(filledPassword);
    password->setGeometry(passwordX, passwordY, width - passwordX - rightMargin,
                          password->height());
    area->setMinimumSize(width - rightMargin, passwordY + password->height() + labelX);

    cst = new UTIL_CST(this, CN("Set  "), QStringLiteral("CST_Menu"), QStringLiteral("CST_Exit"));
    setCSTWidget(cst);
    connect(cst->getRightBtn(), &QPushButton::clicked, this, &QWidget::close);
    connect(cst->getMidBtn(), &QPushButton::clicked, this, &SetupWidget::frite);
}

QString SetupWidget::iniRead(const QString &key) const
{
    return Ini::read(key);
}

bool SetupWidget::iniWrite(const QString &key, const QString &value, QString *error)
{
    return Ini::write(key, value, error);
}

void SetupWidget::showDialog(QString text)
{
    Notices::showDialog(this, text);
}

bool SetupWidget::passwordValue(QString *value) const
{
    const QString typed = password->text();
    QString plain;
    if (typed == filledPassword) {
        // Unchanged: what is stored stays, except that a plain password gets hashed now.
        if (filledPassword.isEmpty() || Password::isHashed(filledPassword)) {
            *value = filledPassword;
            return true;
        }
        plain = filledPassword;
    } else if (typed.isEmpty()) {
        *value = QString(QLatin1String("")); // no start password
        return true;
    } else {
        plain = typed;
    }
    *value = Password::hash(plain);
    // An empty hash means failure, and *value must then not be stored.
    return !value->isEmpty();
}

void SetupWidget::frite()
{
    QString error;
    bool saved = true;
    // The loop ends at the first failed write. Choices written before it stay stored, and error
    // holds the reason for the dialog.
    for (int c = 0; c < ChoiceCount && saved; ++c)
        saved = iniWrite(QString::fromLatin1(choices[c].key),
                         QString::number(combos[c]->currentIndex()), &error);

    // A password that cannot be hashed is not stored: an empty value would switch it off.
    QString stored;
    // A failed hash leaves saved true: the choices are stored by then, so the user sees the
    // password message and then the restart message.
    const bool hashed = passwordValue(&stored);
    if (saved && hashed)
        saved = iniWrite(QStringLiteral("PassWord"), stored, &error);

    if (!saved) {
        showDialog(CN("Settings not saved: ") + error);
    } else {
        if (!hashed)
            showDialog(CN("Password not changed: it could not be hashed"));
        showDialog(CN("Restart app to make changes    "));
    }
    close();
}
