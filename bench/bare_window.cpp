#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

// The yardstick of bench_startup: a bare Qt Widgets window of the phone's screen, ending as
// soon as its first frame has been painted, exactly as the programs do under
// TARNEL_EXIT_AT_FIRST_FRAME. With --text the window is one label of text, so that it
// pays for the font set up that every window showing text pays.
class Bare : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        const bool handled = QApplication::notify(receiver, event);
        if (event->type() == QEvent::Expose && receiver->isWindowType()
            && static_cast<QWindow *>(receiver)->isExposed()) {
            std::fflush(nullptr);
            std::_Exit(0);
        }
        return handled;
    }
};

int main(int argc, char **argv)
{
    Bare app(argc, argv);
    const bool text = app.arguments().contains(QStringLiteral("--text"));
    QLabel label(QStringLiteral("Tarnel Files Management"));
    QWidget empty;
    QWidget &w = text ? static_cast<QWidget &>(label) : empty;
    w.setGeometry(0, 0, 240, 320);
    w.show();
    return app.exec();
}
