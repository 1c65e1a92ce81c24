/*
 * Queues the dialogs a test expects together with their answers, and hands the answers out when
 * the modal seam asks. The builder calls append steps, the handler set by the constructor takes
 * them from the front, and each mismatch is kept as text for the test's failure message. That
 * handler holds this object's address, so the destructor must unhook it before the script is gone.
 */
#include "modalscript.h"

ModalScript::ModalScript()
{
    ModalSeam::clear();
    ModalSeam::setHandler([this](const ModalRequest &req) { return answer(req); });
}

ModalScript::~ModalScript()
{
    ModalSeam::clear();
}

ModalScript &ModalScript::button(int index)
{
    m_steps.append({QStringLiteral("message"), {index, QString()}});
    return *this;
}

ModalScript &ModalScript::name(const QString &text)
{
    // A null text answers with button 1 and cancels; an empty text that is not null still counts
    // as accepted, with button 0.
    m_steps.append({QStringLiteral("name"), {text.isNull() ? 1 : 0, text}});
    return *this;
}

ModalScript &ModalScript::folder(const QString &path)
{
    m_steps.append({QStringLiteral("folder"), {path.isNull() ? 1 : 0, path}});
    return *this;
}

ModalAnswer ModalScript::answer(const ModalRequest &req)
{
    if (m_steps.isEmpty()) {
        m_problems << QStringLiteral("unexpected %1: %2").arg(req.kind, req.text);
        return {-1, QString()};
    }
    // The step is used up even when its kind does not match, so one dialog out of turn does not
    // hold back the steps behind it.
    const Step step = m_steps.takeFirst();
    if (step.kind != req.kind) {
        m_problems << QStringLiteral("expected %1, got %2: %3").arg(step.kind, req.kind, req.text);
        return {-1, QString()};
    }
    return step.answer;
}

QStringList ModalScript::problems() const
{
    QStringList out = m_problems;
    for (const Step &s : m_steps)
        out << QStringLiteral("not asked: %1").arg(s.kind);
    return out;
}

QStringList ModalScript::messages() const
{
    QStringList out;
    for (const ModalRequest &r : ModalSeam::asked())
        if (r.kind == QLatin1String("message"))
            out << r.text;
    return out;
}

const ModalRequest *ModalScript::last(const QString &kind) const
{
    const QList<ModalRequest> &all = ModalSeam::asked();
    for (qsizetype i = all.size() - 1; i >= 0; --i)
        if (all.at(i).kind == kind)
            return &all.at(i);
    return nullptr;
}
