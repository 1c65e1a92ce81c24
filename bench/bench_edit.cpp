#include "modalseam.h"
#include "qpopupmenu.h"
#include "texteditor.h"
#include "zapplication.h"
#include "zmultilineedit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextCodec>
#include <algorithm>
#include <cstdio>
#include <vector>

// bench_edit [--runs N] [--mb M]: Edit opening and saving an M MB (default 10) UTF-8 and GBK
// text on the offscreen platform, against iconv converting the same file (the floor for
// decoding and encoding) and cat copying it (the floor for I/O).
namespace {

int runs = 5;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs a shell command line (built from our own temporary paths only) and times it.
double shellMs(const QString &command)
{
    QElapsedTimer clock;
    clock.start();
    QProcess p;
    p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    p.waitForFinished(-1);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    if (p.exitCode() != 0)
        std::fprintf(stderr, "failed: %s\n", qPrintable(command));
    return ms;
}

double medianShellMs(const QString &command)
{
    shellMs(command); // warm: the file is in the page cache, as a file just listed would be
    std::vector<double> t;
    for (int i = 0; i < runs; ++i)
        t.push_back(shellMs(command));
    return median(t);
}

// Lines of Chinese and ASCII, as a novel or a notes file on the phone would hold.
QString makeText(QTextCodec *codec, qsizetype bytes)
{
    const QString line = QString::fromUtf8(
        "第%1行：这是一段用来测试的中文文本，其中也有 some ASCII words and numbers 12345。\n");
    QString text;
    qsizetype size = 0;
    for (int i = 1; size < bytes; ++i) {
        const QString l = line.arg(i);
        size += codec->fromUnicode(l).size();
        text += l;
    }
    return text;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QString quoted(const QString &path)
{
    return QLatin1Char('\'') + path + QLatin1Char('\'');
}

struct EditTimes {
    double shown;
    double loaded;
    double saved;
    double longestPause; // the longest the window did not answer while the text arrived
};

// Opens the file named in system.txt in a new editor: until its text is painted, until all
// of it is in the field; then a typed letter and "Save file".
EditTimes timeEditor(ZApplication &app)
{
    EditTimes t {};
    QElapsedTimer clock;
    clock.start();
    auto *editor = new TextEditor(true);
    auto *edit = editor->findChild<ZMultiLineEdit *>(QStringLiteral("edit"));
    bool painted = false;
    bool loaded = false;
    struct PaintWatch : QObject {
        bool *flag;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint)
                *flag = true;
            return false;
        }
    } watch;
    watch.flag = &painted;
    edit->viewport()->installEventFilter(&watch);
    QObject::connect(editor, &TextEditor::textLoaded, [&] { loaded = true; });
    editor->show();
    while (!painted)
        app.processEvents();
    t.shown = double(clock.nsecsElapsed()) / 1e6;
    while (!loaded) {
        QElapsedTimer pause;
        pause.start();
        app.processEvents();
        t.longestPause = std::max(t.longestPause, double(pause.nsecsElapsed()) / 1e6);
    }
    t.loaded = double(clock.nsecsElapsed()) / 1e6;
    edit->removeEventFilter(&watch);

    edit->insertPlainText(QStringLiteral("x"));
    auto *menu = editor->findChild<QPopupMenu *>(QStringLiteral("mainMenu"));
    QAction *save = nullptr;
    for (int i = 0; i < menu->count(); ++i) {
        if (menu->text(menu->idAt(i)) == QLatin1String("Save file"))
            save = menu->actionFor(menu->idAt(i));
    }
    clock.restart();
    save->trigger();
    t.saved = double(clock.nsecsElapsed()) / 1e6;
    if (edit->edited())
        qFatal("the save failed");
    delete editor;
    return t;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ZApplication app(argc, argv);
    int megabytes = 10;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--runs"))
            runs = std::max(1, args.at(i + 1).toInt());
        if (args.at(i) == QLatin1String("--mb"))
            megabytes = std::max(1, args.at(i + 1).toInt());
    }
    // The timed notice "Save success " would stand for a second; it is not part of saving.
    ModalSeam::setHandler([](const ModalRequest &) { return ModalAnswer {0, {}}; });

    QTemporaryDir work;
    const QString appDir = work.filePath(QStringLiteral("app"));
    QDir().mkpath(appDir);
    QDir::setCurrent(appDir);

    std::printf("Edit, %d MB texts, median of %d runs, ms\n\n", megabytes, runs);
    std::printf("| text | iconv decode | cat | Edit shown | ratio shown/iconv | Edit whole text "
                "| longest pause | iconv encode | cat > file | cat > file + sync | Edit save "
                "| save/iconv | save/(cat+sync) |\n"
                "|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    const struct {
        const char *label;
        const char *codecValue;
        const char *iconvName;
        const char *qtName;
    } kinds[] = {{"UTF-8", "4", "UTF-8", "UTF-8"}, {"GBK", "2", "GBK", "GBK"}};
    for (const auto &kind : kinds) {
        QTextCodec *codec = QTextCodec::codecForName(kind.qtName);
        const QString text = makeText(codec, qsizetype(megabytes) * 1024 * 1024);
        const QString file = work.filePath(QStringLiteral("text-%1.txt").arg(kind.label));
        const QString utf16 = work.filePath(QStringLiteral("text-%1.utf16").arg(kind.label));
        const QString out = work.filePath(QStringLiteral("out-%1.txt").arg(kind.label));
        writeFile(file, codec->fromUnicode(text));
        writeFile(utf16, QTextCodec::codecForName("UTF-16LE")->fromUnicode(text));
        writeFile(appDir + QStringLiteral("/system.txt"),
                  QStringLiteral("TXTFile::%1\r\nCodec::%2\r\nnewline::1\r\nTwindow::0\r\n")
                      .arg(file, QLatin1String(kind.codecValue))
                      .toUtf8());

        const QString from = QString::fromLatin1(kind.iconvName);
        const double decode = medianShellMs(
            QStringLiteral("iconv -f %1 -t UTF-16LE %2 > /dev/null").arg(from, quoted(file)));
        const double cat = medianShellMs(QStringLiteral("cat %1 > /dev/null").arg(quoted(file)));
        const double encode = medianShellMs(QStringLiteral("iconv -f UTF-16LE -t %1 %2 > %3")
                                                .arg(from, quoted(utf16), quoted(out)));
        const double catFile
            = medianShellMs(QStringLiteral("cat %1 > %2").arg(quoted(file), quoted(out)));
        const double catSync = medianShellMs(
            QStringLiteral("cat %1 > %2 && sync %2").arg(quoted(file), quoted(out)));

        timeEditor(app); // warm
        std::vector<double> shown, loaded, saved, pause;
        for (int i = 0; i < runs; ++i) {
            writeFile(file, codec->fromUnicode(text));
            const EditTimes t = timeEditor(app);
            shown.push_back(t.shown);
            loaded.push_back(t.loaded);
            saved.push_back(t.saved);
            pause.push_back(t.longestPause);
        }
        const double s = median(shown), l = median(loaded), w = median(saved);
        std::printf("| %s | %.1f | %.1f | %.1f | %.2f | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f "
                    "| %.2f | %.2f |\n",
                    kind.label, decode, cat, s, s / decode, l, median(pause), encode, catFile,
                    catSync, w, w / encode, w / catSync);
    }
    const double spawn = medianShellMs(QStringLiteral("true"));
    std::printf("\nstarting a shell command alone: %.1f ms (in every iconv and cat time)\n", spawn);
    return 0;
}
