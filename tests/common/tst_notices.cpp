#include "modalseam.h"
#include "notices.h"
#include "phonetree.h"
#include "settings.h"
#include "shell.h"
#include "tarneltest.h"
#include "zpushbutton.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QTimer>

namespace {

// Answers every message box: the first one (the question) with `first`, later ones with 0.
void answerQuestionWith(int first)
{
    ModalSeam::setHandler([first](const ModalRequest &) {
        return ModalAnswer {ModalSeam::asked().size() == 1 ? first : 0, QString()};
    });
}

QString copyCommand(const QString &from, const QString &to)
{
    return QStringLiteral("/bin/cp -r ") + Shell::word(from) + QLatin1Char(' ') + Shell::word(to);
}

// Presses real buttons of the real modal boxes as they open, one press per box, in order,
// and keeps each box's text.
class BoxPresser : public QObject {
public:
    explicit BoxPresser(QStringList buttons) : m_buttons(std::move(buttons))
    {
        connect(&m_timer, &QTimer::timeout, this, &BoxPresser::poll);
        m_timer.start(10);
    }
    QStringList shownTexts;
    QStringList missingButtons;

private:
    void poll()
    {
        QWidget *box = QApplication::activeModalWidget();
        if (!box || box == m_handled || m_buttons.isEmpty())
            return;
        m_handled = box;
        const QString wanted = m_buttons.takeFirst();
        if (auto *label = box->findChild<QLabel *>(QStringLiteral("ZMessageBox_text")))
            shownTexts << label->text();
        for (ZPushButton *b : box->findChildren<ZPushButton *>()) {
            if (b->text() == wanted) {
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        }
        missingButtons << wanted;
        box->close();
    }

    QStringList m_buttons;
    QPointer<QWidget> m_handled;
    QTimer m_timer;
};

} // namespace

class TestNotices : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        ModalSeam::clear();
        Shell::setRecorder(nullptr);
    }

    void noticeCarriesWindowIconAndButton_data()
    {
        QTest::addColumn<QByteArray>("icon");
        QTest::addColumn<QByteArray>("button");
        QTest::newRow("main and settings windows")
            << QByteArray("Dialog_Exclamatory_Mark.gif") << QByteArray("OK   ");
        QTest::newRow("search, results, multi-select, key setup")
            << QByteArray("Dialog_Empty_Trash.gif") << QByteArray("OK   ");
        QTest::newRow("picture viewer")
            << QByteArray("Dialog_Empty_Trash.gif") << QByteArray("OK  ");
    }
    void noticeCarriesWindowIconAndButton()
    {
        QFETCH(QByteArray, icon);
        QFETCH(QByteArray, button);
        answerQuestionWith(0);
        Notices::showDialog(nullptr, CN("Restart app to make changes    "), icon.constData(),
                            button.constData());
        QCOMPARE(ModalSeam::asked().size(), 1);
        const ModalRequest req = ModalSeam::asked().first();
        QCOMPARE(req.kind, QStringLiteral("message"));
        QCOMPARE(req.text, QStringLiteral("Restart app to make changes    "));
        QCOMPARE(req.icon, QString::fromLatin1(icon));
        QCOMPARE(req.buttons, QStringList {QString::fromLatin1(button)});
    }

    void defaultNoticeIsTheMainWindows()
    {
        answerQuestionWith(0);
        Notices::showDialog(nullptr, QStringLiteral("x"));
        QCOMPARE(ModalSeam::asked().first().icon, QStringLiteral("Dialog_Exclamatory_Mark.gif"));
        QCOMPARE(ModalSeam::asked().first().buttons, QStringList {QStringLiteral("OK   ")});
    }

    void fcmdCopiesAndShowsDoneText()
    {
        PhoneTree tree;
        const QString src = tree.createFile(QStringLiteral("mmc/mmca1/it's a $name.txt"), "hello");
        const QString dest = tree.createDir(QStringLiteral("mmc/mmca1/dest dir"));
        QStringList ran;
        Shell::setRecorder([&ran](const QString &c) {
            ran << c;
            return true;
        });
        answerQuestionWith(0);

        const QString command = copyCommand(src, dest);
        const QString done = QStringLiteral("it's a $name.txt") + CN("Copy done     ");
        QVERIFY(Notices::Fcmd(nullptr, CN("Set      copy?"), command, done));

        QCOMPARE(ran, QStringList {command});
        QFile copy(dest + QStringLiteral("/it's a $name.txt"));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray("hello"));

        const QList<ModalRequest> asked = ModalSeam::asked();
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked[0].text, QStringLiteral("Set      copy?"));
        QCOMPARE(asked[0].icon, QStringLiteral("Dialog_Exclamatory_Mark.gif"));
        QCOMPARE(asked[0].buttons,
                 (QStringList {QStringLiteral("OK   "), QStringLiteral("Cancel")}));
        QCOMPARE(asked[1].text, done);
        QCOMPARE(asked[1].icon, QStringLiteral("Dialog_Exclamatory_Mark.gif"));
        QCOMPARE(asked[1].buttons, QStringList {QStringLiteral("OK   ")});
    }

    void fcmdNoticeTakesTheWindowsIcon()
    {
        answerQuestionWith(0);
        QVERIFY(Notices::Fcmd(nullptr, QStringLiteral("q"), QStringLiteral("/bin/true"),
                              QStringLiteral("done"), Notices::EmptyTrash));
        QCOMPARE(ModalSeam::asked().size(), 2);
        QCOMPARE(ModalSeam::asked()[0].icon, QStringLiteral("Dialog_Exclamatory_Mark.gif"));
        QCOMPARE(ModalSeam::asked()[1].icon, QStringLiteral("Dialog_Empty_Trash.gif"));
        QCOMPARE(ModalSeam::asked()[1].text, QStringLiteral("done"));
    }

    void fcmdFailureNamesTheError_data()
    {
        QTest::addColumn<QString>("command"); // %1 = a file, %2 = the tree's root
        QTest::addColumn<QString>("expectedStart");
        QTest::addColumn<QString>("expectedReason");
        QTest::newRow("cp under a regular file")
            << QStringLiteral("/bin/cp -r %1 %2/mmc/mmca1/file.txt/sub")
            << QStringLiteral("Failed: /bin/cp: ") << QStringLiteral("Not a directory");
        QTest::newRow("cp into a missing folder")
            << QStringLiteral("/bin/cp -r %1 %2/mmc/mmca1/none/sub/")
            << QStringLiteral("Failed: /bin/cp: ") << QStringLiteral("No such file or directory");
        QTest::newRow("missing program")
            << QStringLiteral("/nonexistent/unrar x %1") << QStringLiteral("Failed: ")
            << QStringLiteral("/nonexistent/unrar: not found");
        QTest::newRow("fails without a word")
            << QStringLiteral("/bin/false %1") << QStringLiteral("Failed: command error")
            << QString();
    }
    void fcmdFailureNamesTheError()
    {
        QFETCH(QString, command);
        QFETCH(QString, expectedStart);
        QFETCH(QString, expectedReason);
        PhoneTree tree;
        const QString file = tree.createFile(QStringLiteral("mmc/mmca1/file.txt"), "x");
        answerQuestionWith(0);

        const QString done = QStringLiteral("file.txt") + CN("Copy done     ");
        QVERIFY(!Notices::Fcmd(nullptr, QStringLiteral("Copy?"),
                               QString(command)
                                   .replace(QLatin1String("%1"), Shell::word(file))
                                   .replace(QLatin1String("%2"), tree.root()),
                               done));

        QCOMPARE(ModalSeam::asked().size(), 2);
        const ModalRequest notice = ModalSeam::asked()[1];
        QVERIFY2(notice.text.startsWith(expectedStart), qPrintable(notice.text));
        QVERIFY2(notice.text.contains(expectedReason), qPrintable(notice.text));
        QVERIFY(!notice.text.contains(done));
        QVERIFY(!notice.text.contains(QLatin1Char('\n')));
        QCOMPARE(notice.buttons, QStringList {QStringLiteral("OK   ")});
        QCOMPARE(notice.icon, QStringLiteral("Dialog_Exclamatory_Mark.gif"));
    }

    void fcmdDeclinedRunsNothing_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("Cancel") << 1;
        QTest::newRow("closed") << -1;
    }
    void fcmdDeclinedRunsNothing()
    {
        QFETCH(int, answer);
        PhoneTree tree;
        const QString marker = tree.path(QStringLiteral("marker"));
        answerQuestionWith(answer);
        QVERIFY(!Notices::Fcmd(nullptr, QStringLiteral("Run?"),
                               QStringLiteral("/bin/touch ") + Shell::word(marker),
                               QStringLiteral("done")));
        QVERIFY(!QFile::exists(marker));
        QCOMPARE(ModalSeam::asked().size(), 1); // no notice after the question
    }

    void backgroundCommandReportsOnlyItsStart()
    {
        PhoneTree tree;
        const QString marker = tree.path(QStringLiteral("started"));
        answerQuestionWith(0);
        // The program fails later, out of sight: what is known is that it started.
        QVERIFY(Notices::Fcmd(nullptr, QStringLiteral("Start?"),
                              QStringLiteral("/bin/sh -c 'touch \"$1\"; exit 3' sh ")
                                  + Shell::word(marker) + QStringLiteral(" &"),
                              QStringLiteral("started")));
        QCOMPARE(ModalSeam::asked().size(), 2);
        QCOMPARE(ModalSeam::asked()[1].text, QStringLiteral("started"));
        QTRY_VERIFY(QFile::exists(marker));
    }

    void realBoxesRunTheCommandOnOk()
    {
        PhoneTree tree;
        const QString src = tree.createFile(QStringLiteral("mmc/mmca1/a.txt"), "abc");
        const QString dest = tree.createDir(QStringLiteral("diska/dest"));
        BoxPresser presser({QStringLiteral("OK   "), QStringLiteral("OK   ")});
        QVERIFY(Notices::Fcmd(nullptr, QStringLiteral("Copy a.txt?"), copyCommand(src, dest),
                              QStringLiteral("a.txtCopy done     ")));
        QCOMPARE(presser.missingButtons, QStringList());
        QCOMPARE(
            presser.shownTexts,
            (QStringList {QStringLiteral("Copy a.txt?"), QStringLiteral("a.txtCopy done     ")}));
        QVERIFY(QFile::exists(dest + QStringLiteral("/a.txt")));
    }

    void realBoxCancelRunsNothing()
    {
        PhoneTree tree;
        const QString marker = tree.path(QStringLiteral("marker"));
        BoxPresser presser({QStringLiteral("Cancel")});
        QVERIFY(!Notices::Fcmd(nullptr, QStringLiteral("Run?"),
                               QStringLiteral("/bin/touch ") + Shell::word(marker),
                               QStringLiteral("done")));
        QCOMPARE(presser.missingButtons, QStringList());
        QCOMPARE(presser.shownTexts, QStringList {QStringLiteral("Run?")});
        QVERIFY(!QFile::exists(marker));
        QVERIFY(!QApplication::activeModalWidget());
    }
};

TARNEL_TEST_MAIN(TestNotices)
#include "tst_notices.moc"
