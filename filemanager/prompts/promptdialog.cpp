#include "promptdialog.h"

#include "filename.h"
#include "modalseam.h"
#include "settings.h"
#include "zmultilineedit.h"
#include "zpushbutton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

PromptDialog::PromptDialog(const QString &label, int height) : ZBaseDialog(nullptr, nullptr, true)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // A file name in the label may hold bytes that are not UTF-8 (FileName).
    m_label = new QLabel(FileName::display(label), this);
    m_label->setObjectName(QStringLiteral("lp_d"));
    // The label carries file names; "<b>" in a name is part of the name, not markup.
    m_label->setTextFormat(Qt::PlainText);
    layout->addWidget(m_label);
    m_field = new ZMultiLineEdit(this, true, 1);
    layout->addWidget(m_field);

    auto *buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    auto *ok = new ZPushButton(CN("OK   "), this);
    auto *cancel = new ZPushButton(CN("Cancel"), this);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    // The joystick's centre key (Return) confirms from the field.
    ok->setDefault(true);
    m_field->setFocus();

    resize(220, height);
}

QString PromptDialog::run(const QString &kind)
{
    ModalRequest req;
    req.kind = kind;
    req.text = m_label->text();
    for (auto *b : findChildren<ZPushButton *>())
        req.buttons << b->text();
    if (m_field->echoMode() == ZMultiLineEdit::Normal)
        req.initial = m_field->text();

    if (const auto answer = ModalSeam::ask(req)) {
        if (answer->text.isNull())
            return QString();
        // An answer stands for typed text, so it passes the field's filter as typing would.
        QString typed(QLatin1String(""));
        for (QChar c : answer->text)
            if (c != QLatin1Char('\n') && c != QLatin1Char('\r') && m_field->accepts(c))
                typed += c;
        return typed;
    }

    if (exec() != QDialog::Accepted)
        return QString();
    return m_field->text();
}
