#include "modalseam.h"
#include "tarneltest.h"
#include "zmessagebox.h"

#include <QPushButton>
#include <QTimer>
#include <QWindow>

// The keys a user with the joystick alone presses in a real message box: which button has
// the focus at first, how Left and Right move it, and which key answers.
class tst_MessageBox : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { ModalSeam::clear(); }

    void keysChooseAButton_data()
    {
        QTest::addColumn<QStringList>("buttons"); // "" is a null text: no such button
        QTest::addColumn<int>("defaultButton");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("answer");
        const QStringList question {"OK   ", "Cancel", ""};
        const QStringList notice {"OK   ", "", ""};
        const QStringList three {"Save", "Discard", "Cancel"};
        using K = QList<int>;
        // One press of the centre key in a question never says OK.
        QTest::newRow("centre key: Cancel") << question << 1 << K {Qt::Key_Select} << 1;
        QTest::newRow("Return: Cancel") << question << 1 << K {Qt::Key_Return} << 1;
        QTest::newRow("Left, centre key: OK")
            << question << 1 << K {Qt::Key_Left, Qt::Key_Select} << 0;
        QTest::newRow("Left, Enter: OK") << question << 1 << K {Qt::Key_Left, Qt::Key_Enter} << 0;
        // The focus stops at the first and the last button.
        QTest::newRow("Right does not wrap to OK")
            << question << 1 << K {Qt::Key_Right, Qt::Key_Select} << 1;
        QTest::newRow("Left twice stays on OK")
            << question << 1 << K {Qt::Key_Left, Qt::Key_Left, Qt::Key_Return} << 0;
        QTest::newRow("Left, Right: back on Cancel")
            << question << 1 << K {Qt::Key_Left, Qt::Key_Right, Qt::Key_Select} << 1;
        QTest::newRow("default 0 is OK") << question << 0 << K {Qt::Key_Select} << 0;
        // A notice keeps its only button.
        QTest::newRow("notice, centre key") << notice << 1 << K {Qt::Key_Select} << 0;
        QTest::newRow("notice, Right, Return")
            << notice << 1 << K {Qt::Key_Right, Qt::Key_Return} << 0;
        QTest::newRow("three, default 2") << three << 2 << K {Qt::Key_Select} << 2;
        QTest::newRow("three, default 2, Left")
            << three << 2 << K {Qt::Key_Left, Qt::Key_Select} << 1;
        QTest::newRow("three, default 1, Left, Left")
            << three << 1 << K {Qt::Key_Left, Qt::Key_Left, Qt::Key_Select} << 0;
        QTest::newRow("three, default 1, Right")
            << three << 1 << K {Qt::Key_Right, Qt::Key_Right, Qt::Key_Select} << 2;
        QTest::newRow("Escape closes") << question << 1 << K {Qt::Key_Escape} << -1;
    }
    void keysChooseAButton()
    {
        QFETCH(QStringList, buttons);
        QFETCH(int, defaultButton);
        QFETCH(QList<int>, keys);
        QFETCH(int, answer);
        auto text = [&](int i) { return buttons.at(i).isEmpty() ? QString() : buttons.at(i); };
        bool pressed = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            QWidget *box = QApplication::activeModalWidget();
            if (pressed || !box || !box->isVisible() || !box->windowHandle()->isExposed())
                return;
            pressed = true;
            // As the keys arrive from the phone: at the window, to whatever has the focus.
            for (int key : keys)
                QTest::keyClick(box->windowHandle(), Qt::Key(key));
        });
        poll.start(10);
        // A box that ignores the keys is closed after a while, which fails the row.
        QTimer::singleShot(5000, this, [] {
            if (QWidget *box = QApplication::activeModalWidget())
                box->close();
        });
        const int result = ZMessageBox::information(nullptr, QStringLiteral("Dialog_Waiting.gif"),
                                                    QStringLiteral("Sure?"), text(0), text(1),
                                                    text(2), defaultButton);
        QVERIFY(pressed);
        QCOMPARE(result, answer);
    }

    // Tests that answer boxes through the seam see which button the centre key would choose.
    void seamTellsTheDefault_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("defaultButton");
        QTest::addColumn<int>("expected");
        QTest::newRow("question") << 2 << 1 << 1;
        QTest::newRow("notice") << 1 << 1 << 0;
        QTest::newRow("three, 2") << 3 << 2 << 2;
    }
    void seamTellsTheDefault()
    {
        QFETCH(int, buttons);
        QFETCH(int, defaultButton);
        QFETCH(int, expected);
        ModalSeam::setHandler([](const ModalRequest &) { return ModalAnswer {0, QString()}; });
        ZMessageBox::information(nullptr, QStringLiteral("Dialog_Waiting.gif"),
                                 QStringLiteral("Sure?"), QStringLiteral("A"),
                                 buttons > 1 ? QStringLiteral("B") : QString(),
                                 buttons > 2 ? QStringLiteral("C") : QString(), defaultButton);
        QCOMPARE(ModalSeam::asked().size(), 1);
        QCOMPARE(ModalSeam::asked().first().defaultButton, expected);
    }
};

TARNEL_TEST_MAIN(tst_MessageBox)
#include "tst_messagebox.moc"
