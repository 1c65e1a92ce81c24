#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The one seam through which tests answer modal dialogs. With no handler set every dialog
// runs for real. With a handler, each dialog describes itself and takes the handler's answer
// instead of running; every request is also kept in asked().
struct ModalRequest {
    QString kind; // "message", "timer", "password", "name", "folder", "savefile", ...
    QString text; // message text or prompt label
    QString icon; // phone resource name of the icon, if any
    QStringList buttons; // button texts in order, null ones left out
    QString initial; // starting text of an edit field or the starting folder
    int defaultButton = -1; // of a message box: the button a press of the centre key chooses
};

struct ModalAnswer {
    int button = 0; // index of the pressed button, -1 for closed
    QString text; // typed or chosen text; null means cancelled
};

class ModalSeam {
public:
    using Handler = std::function<ModalAnswer(const ModalRequest &)>;

    static void setHandler(Handler h);
    static void clear(); // drops the handler and what was asked
    static bool active();
    // Records req; when a handler is set returns its answer, otherwise nothing (run for real).
    static std::optional<ModalAnswer> ask(const ModalRequest &req);
    static const QList<ModalRequest> &asked();
    // Also records dialogs that run for real, so a test can see what was shown.
    static void record(const ModalRequest &req);
};
