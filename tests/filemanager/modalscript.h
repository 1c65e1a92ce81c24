#pragma once

#include "modalseam.h"

#include <QList>
#include <QString>
#include <QStringList>

// Answers the dialogs of one test through the modal seam, in order, from a script:
//   ModalScript s; s.folder(dest).button(0).button(0); ... s.done()
// Each step names the dialog kind it expects. A dialog out of turn, or one more than the
// script holds, is cancelled and noted in problems().
class ModalScript {
public:
    ModalScript();
    ~ModalScript();

    ModalScript &button(int index); // a message box, answered with that button
    ModalScript &name(const QString &text); // a name prompt; a null text cancels it
    ModalScript &folder(const QString &path); // the folder picker; a null path cancels it

    bool done() const { return m_steps.isEmpty() && m_problems.isEmpty(); }
    QStringList problems() const;
    // Texts of the message boxes shown, in order (questions and notices).
    QStringList messages() const;
    const ModalRequest *last(const QString &kind) const;

private:
    struct Step {
        QString kind;
        ModalAnswer answer;
    };
    ModalAnswer answer(const ModalRequest &req);

    QList<Step> m_steps;
    QStringList m_problems;
};
