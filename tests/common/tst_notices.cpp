/*
 * Checks Notices::showDialog and Notices::Fcmd by the message boxes they open and the commands
 * they run. Some tests let ModalSeam answer in place of a box and then read the requests it
 * recorded; others let real boxes open and work them from a timer, because the call under test
 * returns only once its box is closed. Whether a command ran is judged mostly by the files it
 * leaves in a PhoneTree. The seam's handler and the shell's recorder outlive a single call, so
 * cleanup() resets both after each test.
 */
#include "modalseam.h"
#include "notices.h"
#include "phonetree.h"
#include "res_icon_reader.h"
#include "settings.h"
#include "shell.h"
#include "tarneltest.h"
#include "zpushbutton.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QTemporaryFile>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {

// Answers every message box: the first one (the question) with `first`, later ones with 0.
void answerQuestionWith(int first)
{
    // The current request is already in asked() when the handler runs, so a size of 1 means the
    // first box. With first = 1 the question gets 1 (Cancel) and a later notice would get 0. The
    // count goes on until ModalSeam::clear().
    ModalSeam::setHandler([first](const ModalRequest &) {
        return ModalAnswer {ModalSeam::asked().size() == 1 ? first : 0, QString()};
    });
}

// What f writes to the error stream.
QByteArray stderrOf(const std::function<void()> &f)
{
    // The redirection works on the file descriptor, so it catches output through stdio as well as
    // direct writes and those of child processes that inherit descriptor 2.
    QTemporaryFile file;
    if (!file.open())
        return "cannot capture the error stream";
    // Text still buffered from before must go to the real error stream, or it would be taken for
    // output of f.
    std::fflush(stderr);
    // dup2 closes what descriptor 2 referred to, so a second descriptor keeps the original stream
    // open until it is put back.
    const int saved = ::dup(2);
    ::dup2(file.handle(), 2);
    f();
    // What f left in the buffer has to reach the file before descriptor 2 is put back.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    // Writing through descriptor 2 moved the offset it shares with the file, so reading has to go
    // back to the start.
    file.seek(0);
    return file.readAll();
}

// Quotes both paths, so that a name with blanks, an apostrophe or a dollar sign reaches cp as a
// single argument.
QString copyCommand(const QString &from, const QString &to)
{
    return QStringLiteral("/bin/cp -r ") + Shell::word(from) + QLatin1Char(' ') + Shell::word(to);
}

// Presses real buttons of the real modal boxes as they open, one press per box, in order,
// and keeps each box's text.
class BoxPresser : public QObject {
public:
    // The timer ticks inside the event loop of the modal box, while the caller is still waiting in
    // it. The presser therefore has to exist before the call that opens the first box.
    explicit BoxPresser(QStringList buttons) : m_buttons(std::move(buttons))
    {
        connect(&m_timer, &QTimer::timeout, this, &BoxPresser::poll);
        m_timer.start(10);
    }
    QStringList shownTexts;
    // Labels that were wanted but not found on their box. Tests expect this to be empty, which
    // tells a wrong label from a wrong result.
    QStringList missingButtons;

private:
    // Each new box uses up one label, whether or not it has such a button. Once the labels are
    // used up, further boxes are left alone, so the list needs an entry for each box expected.
    void poll()
    {
        QWidget *box = QApplication::activeModalWidget();
        if (!box || box == m_handled || m_buttons.isEmpty())
            return;
        // Set before the press, so that a tick coming while the box is still open does not spend
        // the next label on the same box.
        m_handled = box;
        const QString wanted = m_buttons.takeFirst();
        if (auto *label = box->findChild<QLabel *>(QStringLiteral("ZMessageBox_text")))
            shownTexts << label->text();
        for (ZPushButton *b : box->findChildren<ZPushButton *>()) {
            if (b->text() == wanted) {
                QTest::mouseClick(b, Qt::LeftButton);
                // The press may have closed the box, so the remaining buttons are not looked at.
                return;
            }
        }
        missingButtons << wanted;
        // Closing the box lets the waiting call return, so a missing button ends in a failed
        // comparison and not in a test that hangs.
        box->close();
    }

    QStringList m_buttons;
    // Becomes null when the box is deleted, so a later box at the same address is not taken for
    // the handled one.
    QPointer<QWidget> m_handled;
    QTimer m_timer;
};

} // namespace

class TestNotices : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and each data row, also after a failed one. A
    // recorder may hold a reference to a local list, as in fcmdCopiesAndShowsDoneText, and must
    // not be called once that test has returned.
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
        // This label has two blanks after OK, the others have three. The test compares the labels
        // exactly, so the difference counts.
        QTest::newRow("picture viewer")
            << QByteArray("Dialog_Empty_Trash.gif") << QByteArray("OK  ");
    }
    // The box that is shown: the window's icon, the text and the one button, which closes it.
    void noticeCarriesWindowIconAndButton()
    {
        QFETCH(QByteArray, icon);
        QFETCH(QByteArray, button);
        QImage shownIcon;
        QStringList buttons;
        QString text;
        // showDialog blocks, so the shot fires in the event loop of the box. The contents are
        // copied into locals here, as the box is gone when showDialog returns.
        QTimer::singleShot(0, [&] {
            QWidget *box = QApplication::activeModalWidget();
            QVERIFY(box);
            if (auto *l = box->findChild<QLabel *>(QStringLiteral("ZMessageBox_icon")))
                shownIcon = l->pixmap().toImage();
            if (auto *l = box->findChild<QLabel *>(QStringLiteral("ZMessageBox_text")))
                text = l->text();
            const QList<ZPushButton *> all = box->findChildren<ZPushButton *>();
            // The labels of all buttons are collected, so that a second button would fail the
            // comparison with the list of one.
            for (ZPushButton *b : all)
                buttons << b->text();
            if (!all.isEmpty())
                QTest::mouseClick(all.first(), Qt::LeftButton);
        });
        Notices::showDialog(nullptr, CN("Restart app to make changes    "), icon.constData(),
                            button.constData());
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(text, QStringLiteral("Restart app to make changes    "));
        QCOMPARE(buttons, QStringList {QString::fromLatin1(button)});
        const QImage expected = RES_ICON_Reader().getIcon(QString::fromLatin1(icon)).toImage();
        // Two null images would compare as equal, so an icon that cannot be loaded must fail here.
        QVERIFY(!expected.isNull());
        QCOMPARE(shownIcon.convertToFormat(QImage::Format_ARGB32),
                 expected.convertToFormat(QImage::Format_ARGB32));
        // The two icons differ, so the comparison tells them apart.
        QVERIFY(RES_ICON_Reader().getIcon("Dialog_Empty_Trash.gif").toImage()
                != RES_ICON_Reader().getIcon("Dialog_Exclamatory_Mark.gif").toImage());
    }

    void noticesAndQuestionsArePlainText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("question");
        // Both texts are shown as a notice and as a question, which makes four rows.
        for (bool question : {false, true}) {
            const char *kind = question ? "question" : "notice";
            QTest::addRow("%s: a file named like markup", kind) << "<qt><b>x" << question;
            QTest::addRow("%s: tags in the middle", kind)
                << "[<i>a</i> & <b>b</b>] already exists" << question;
        }
    }
    // Whatever the text holds (a file name may look like markup), it is shown as it is.
    void noticesAndQuestionsArePlainText()
    {
        QFETCH(QString, text);
        QFETCH(bool, question);
        QString shown;
        // Differs from the expected PlainText, so a label that is not found fails the test.
        Qt::TextFormat format = Qt::AutoText;
        QTimer::singleShot(0, [&] {
            QWidget *box = QApplication::activeModalWidget();
            QVERIFY(box);
            if (auto *l = box->findChild<QLabel *>(QStringLiteral("ZMessageBox_text"))) {
                shown = l->text();
                format = l->textFormat();
            }
            // The shot serves one box only. Closing a question declines it, so no second box
            // follows that nobody would answer.
            box->close();
        });
        if (question)
            Notices::Fcmd(nullptr, text, QStringLiteral("true"), QStringLiteral("done"));
        else
            Notices::showDialog(nullptr, text);
        QCOMPARE(shown, text);
        // text() returns the source string even when the label renders it as markup, so comparing
        // the text alone would not notice an interpreted "<b>".
        QCOMPARE(format, Qt::PlainText);
    }

    // The question writes nothing to the error stream (the three-way question of the
    // archive commands does, Archives).
    void fcmdWritesNoDebugLine()
    {
        Shell::setRecorder([](const QString &) { return true; });
        // 0 agrees, so the command runs and the notice follows; 1 declines. Both paths have to
        // stay silent.
        for (int answer : {0, 1}) {
            answerQuestionWith(answer);
            const QByteArray err = stderrOf([] {
                Notices::Fcmd(nullptr, QStringLiteral("Run?"), QStringLiteral("true"),
                              QStringLiteral("done"));
            });
            QVERIFY2(!err.contains("information() returned"), err.constData());
            // Shows that the question was really asked, so that the silence does not come from a
            // call that did nothing.
            QCOMPARE(ModalSeam::asked().first().text, QStringLiteral("Run?"));
            // Empties the recorded requests and drops the handler, so the next round installs its
            // own and counts from 1 again.
            ModalSeam::clear();
        }
    }

    void defaultNoticeIsTheMainWindows()
    {
        answerQuestionWith(0);
        // Only the text is given, so the icon and the button checked below are the defaults.
        Notices::showDialog(nullptr, QStringLiteral("x"));
        QCOMPARE(ModalSeam::asked().first().icon, QStringLiteral("Dialog_Exclamatory_Mark.gif"));
        QCOMPARE(ModalSeam::asked().first().buttons, QStringList {QStringLiteral("OK   ")});
    }

    void fcmdCopiesAndShowsDoneText()
    {
        PhoneTree tree;
        // Unquoted, the shell would split this name at its blanks, take the apostrophe as an open
        // quote and expand $name.
        const QString src = tree.createFile(QStringLiteral("mmc/mmca1/it's a $name.txt"), "hello");
        const QString dest = tree.createDir(QStringLiteral("mmc/mmca1/dest dir"));
        QStringList ran;
        // Returning true does not replace the command: it still runs, as the copied file below
        // shows.
        Shell::setRecorder([&ran](const QString &c) {
            ran << c;
            return true;
        });
        answerQuestionWith(0);

        const QString command = copyCommand(src, dest);
        const QString done = QStringLiteral("it's a $name.txt") + CN("Copy done     ");
        QVERIFY(Notices::Fcmd(nullptr, CN("Set      copy?"), command, done));

        // Exactly one command ran, and it reached the shell as it was passed to Fcmd.
        QCOMPARE(ran, QStringList {command});
        QFile copy(dest + QStringLiteral("/it's a $name.txt"));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray("hello"));

        const QList<ModalRequest> asked = ModalSeam::asked();
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked[0].text, QStringLiteral("Set      copy?"));
        QCOMPARE(asked[0].icon, QStringLiteral("Dialog_Exclamatory_Mark.gif"));
        // The position in this list is the answer's number: 0 for OK and 1 for Cancel.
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
        // The icon argument applies to the closing notice only; the question keeps the exclamation
        // mark.
        QCOMPARE(ModalSeam::asked()[0].icon, QStringLiteral("Dialog_Exclamatory_Mark.gif"));
        QCOMPARE(ModalSeam::asked()[1].icon, QStringLiteral("Dialog_Empty_Trash.gif"));
        QCOMPARE(ModalSeam::asked()[1].text, QStringLiteral("done"));
    }

    void fcmdFailureNamesTheError_data()
    {
        QTest::addColumn<QString>("command"); // %1 = a file, %2 = the tree's root
        QTest::addColumn<QString>("expectedStart");
        QTest::addColumn<QString>("expectedReason");
        // file.txt is a regular file, so a path below it cannot be resolved and cp reports that in
        // its own words, which the notice has to carry.
        QTest::newRow("cp under a regular file")
            << QStringLiteral("/bin/cp -r %1 %2/mmc/mmca1/file.txt/sub")
            << QStringLiteral("Failed: /bin/cp: ") << QStringLiteral("Not a directory");
        QTest::newRow("cp into a missing folder")
            << QStringLiteral("/bin/cp -r %1 %2/mmc/mmca1/none/sub/")
            << QStringLiteral("Failed: /bin/cp: ") << QStringLiteral("No such file or directory");
        // Here the message comes from the shell, which may put its own name in front, so only
        // "Failed: " is expected at the start.
        QTest::newRow("missing program")
            << QStringLiteral("/nonexistent/unrar x %1") << QStringLiteral("Failed: ")
            << QStringLiteral("/nonexistent/unrar: not found");
        // /bin/false prints nothing, so there is no error text to quote and a general wording
        // stands in for it.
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
        // %1 is a whole argument and is quoted as one. %2 is only the beginning of a longer path
        // in the command, so the root is put in as it is.
        QVERIFY(!Notices::Fcmd(nullptr, QStringLiteral("Copy?"),
                               QString(command)
                                   .replace(QLatin1String("%1"), Shell::word(file))
                                   .replace(QLatin1String("%2"), tree.root()),
                               done));

        // The question and one notice: the failure text takes the place of the done text and does
        // not come in addition to it.
        QCOMPARE(ModalSeam::asked().size(), 2);
        const ModalRequest notice = ModalSeam::asked()[1];
        QVERIFY2(notice.text.startsWith(expectedStart), qPrintable(notice.text));
        QVERIFY2(notice.text.contains(expectedReason), qPrintable(notice.text));
        QVERIFY(!notice.text.contains(done));
        // Programs end their messages with a line break, which must not get into the box.
        QVERIFY(!notice.text.contains(QLatin1Char('\n')));
        QCOMPARE(notice.buttons, QStringList {QStringLiteral("OK   ")});
        QCOMPARE(notice.icon, QStringLiteral("Dialog_Exclamatory_Mark.gif"));
    }

    void fcmdDeclinedRunsNothing_data()
    {
        QTest::addColumn<int>("answer");
        // 1 is the place of the Cancel button, -1 what a box returns when it is closed without a
        // button. Fcmd has to treat both as a refusal.
        QTest::newRow("Cancel") << 1;
        QTest::newRow("closed") << -1;
    }
    void fcmdDeclinedRunsNothing()
    {
        QFETCH(int, answer);
        PhoneTree tree;
        // The command would create this file, so its absence shows that nothing ran.
        const QString marker = tree.path(QStringLiteral("marker"));
        answerQuestionWith(answer);
        QVERIFY(!Notices::Fcmd(nullptr, QStringLiteral("Run?"),
                               QStringLiteral("/bin/touch ") + Shell::word(marker),
                               QStringLiteral("done")));
        QVERIFY(!QFile::exists(marker));
        QCOMPARE(ModalSeam::asked().size(), 1); // no notice after the question
    }

    // The trailing & makes the shell return at once with success, before the script ends with
    // status 3. In the command, the word sh after the script becomes $0 and the marker's path $1,
    // so the path needs no quoting inside the script.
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
        // The script runs on its own time, so the file may appear after Fcmd has returned; the
        // macro keeps checking until a timeout.
        QTRY_VERIFY(QFile::exists(marker));
    }

    void realBoxesRunTheCommandOnOk()
    {
        PhoneTree tree;
        const QString src = tree.createFile(QStringLiteral("mmc/mmca1/a.txt"), "abc");
        const QString dest = tree.createDir(QStringLiteral("diska/dest"));
        // The first OK agrees to the question, the second closes the notice.
        BoxPresser presser({QStringLiteral("OK   "), QStringLiteral("OK   ")});
        QVERIFY(Notices::Fcmd(nullptr, QStringLiteral("Copy a.txt?"), copyCommand(src, dest),
                              QStringLiteral("a.txtCopy done     ")));
        // Checked before the texts, because a label not found closes its box and would make the
        // checks after it misleading.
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
        // One label is enough: a declined question is not followed by a notice.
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
