#include "my_widget_f4.h"

#include "notices.h"
#include "qwsevent.h"
#include "settings.h"
#include "util_cst.h"
#include "zpushbutton.h"

#include <QLabel>

namespace {

struct Step {
    const char *key; // where the code of the recorded key goes; none for step 0
    const char *then; // the prompt shown after it
};

const char finishText[] = "   Finish  \n   To see          changes,please  restart app   ";

const Step steps[] = {
    {nullptr, " Press key  [UP]"},         {"Key_Up", " Press key  [Down]"},
    {"Key_Down", " Press key  [Left]"},    {"Key_Left", " Press key  [Right]"},
    {"Key_Right", " Press key  [Center]"}, {"Key_Enter", " Set key    [A]  "},
    {"Key_A", " Sey key    [B]  "},        {"Key_B", " Set key    [C]  "},
    {"Key_C", " Set key    [D]  "},        {"Key_D", finishText},
};

constexpr int lastStep = 9;

} // namespace

My_Widget_F4::My_Widget_F4(QWidget *parent) : ZMainWidget(CN("KeySetup"), true, parent)
{
    mainLabel = new QLabel(CN(steps[0].then), this);
    mainLabel->setObjectName(QStringLiteral("main_label"));
    // Large, and wrapped at the blanks: the finish text's runs of blanks end its lines.
    QFont font = mainLabel->font();
    font.setPixelSize(20);
    mainLabel->setFont(font);
    mainLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    mainLabel->setContentsMargins(4, 8, 4, 4);
    mainLabel->setWordWrap(true);
    mainLabel->setTextFormat(Qt::PlainText);
    setContentWidget(mainLabel);
    mainLabel->show();

    cst = new UTIL_CST(this, CN(" "), QStringLiteral("CST_Menu"), QStringLiteral("CST_Exit"));
    setCSTWidget(cst);
    connect(cst->getRightBtn(), &QPushButton::clicked, this, &QWidget::close);
}

QString My_Widget_F4::iniRead(QString key)
{
    return Ini::read(key);
}

bool My_Widget_F4::iniWrite(QString key, QString value, QString *error)
{
    return Ini::write(key, value, error);
}

void My_Widget_F4::showDialog(QString text)
{
    Notices::showDialog(this, text, Notices::EmptyTrash);
}

bool My_Widget_F4::qwsEvent(QWSEvent *e)
{
    if (e->type != QWSEvent::Key)
        return ZMainWidget::qwsEvent(e);
    const auto &key = static_cast<QWSKeyEvent *>(e)->simpleData;
    // The release of a key pressed before the window came up (the one that chose it from a
    // menu) is no key given for a prompt.
    if (key.is_press)
        held.insert(key.keycode);
    else if (!held.remove(key.keycode))
        return true;
    // A press and its release are two events: the first is recorded, the second skipped.
    if (toggle != 2) {
        toggle = 2;
        return true;
    }
    toggle = 1;
    const Step &s = steps[step];
    if (step == 0)
        unsaved.clear();
    if (s.key) {
        QString error;
        if (!iniWrite(QString::fromLatin1(s.key), QString::number(key.keycode), &error)
            && unsaved.isEmpty())
            unsaved = error;
    }
    // The finish text claims the keys are stored only when they are.
    if (step == lastStep && !unsaved.isEmpty()) {
        // A path in the reason may break after each "/", not run off the screen.
        QString reason = unsaved;
        reason.replace(QLatin1Char('/'), QStringLiteral("/\u200b"));
        mainLabel->setText(CN("   Not saved  \n   ") + reason);
    } else {
        mainLabel->setText(CN(s.then));
    }
    step = step == lastStep ? 0 : step + 1;
    return true;
}
