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
#include <cstring>
#include <vector>

// bench_edit [--runs N] [--mb M]: Edit opening and saving an M MB (default 10) UTF-8 and GBK
// text on the offscreen platform, each open in a process of its own to take its peak
// memory, against iconv converting the same file (the floor for decoding and encoding) and
// cat copying it (the floor for I/O), in turn, the ratios pair by pair.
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
    double shown = 0;
    double loaded = 0;
    double saved = 0;
    double longestPause = 0; // the longest the window did not answer while the text arrived
    long baseKb = 0; // the process with an editor of an empty file
    long openKb = 0; // the most the process held until the whole text was in the field
    long peakKb = 0; // the most it ever held, the save included
};

// VmRSS: what the process holds now; VmHWM: the most it held since it started this
// program (getrusage's peak would count what the parent held when it forked).
long statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(std::strlen(field))).trimmed().split(' ').first().toLong();
    }
    return 0;
}

void waitPainted(ZApplication &app, QWidget *viewport)
{
    bool painted = false;
    struct PaintWatch : QObject {
        bool *flag = nullptr;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint)
                *flag = true;
            return false;
        }
    } watch;
    watch.flag = &painted;
    viewport->installEventFilter(&watch);
    while (!painted)
        app.processEvents();
    viewport->removeEventFilter(&watch);
}

// In a process of its own (so that its peak is this text's alone): opens the file named
// in system.txt in a new editor, until its text is painted and until all of it is in the
// field; then a typed letter and "Save file".
EditTimes timeEditor(ZApplication &app, const QString &emptyFile)
{
    EditTimes t {};
    const QByteArray settings = [] {
        QFile f(QStringLiteral("system.txt"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // The same process with an empty text: what the editor itself takes.
    {
        QByteArray empty = settings;
        empty.replace(settings.mid(0, settings.indexOf("\r\n")), "TXTFile::" + emptyFile.toUtf8());
        writeFile(QStringLiteral("system.txt"), empty);
        auto *editor = new TextEditor(true);
        editor->show();
        waitPainted(app, editor->findChild<ZMultiLineEdit *>(QStringLiteral("edit"))->viewport());
        t.baseKb = statusKb("VmRSS:");
        delete editor;
        writeFile(QStringLiteral("system.txt"), settings);
    }

    QElapsedTimer clock;
    clock.start();
    auto *editor = new TextEditor(true);
    auto *edit = editor->findChild<ZMultiLineEdit *>(QStringLiteral("edit"));
    bool loaded = false;
    QObject::connect(editor, &TextEditor::textLoaded, [&] { loaded = true; });
    editor->show();
    waitPainted(app, edit->viewport());
    t.shown = double(clock.nsecsElapsed()) / 1e6;
    while (!loaded) {
        QElapsedTimer pause;
        pause.start();
        app.processEvents();
        t.longestPause = std::max(t.longestPause, double(pause.nsecsElapsed()) / 1e6);
    }
    t.loaded = double(clock.nsecsElapsed()) / 1e6;
    t.openKb = statusKb("VmHWM:");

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
    t.peakKb = statusKb("VmHWM:");
    delete editor;
    return t;
}

// Runs this program again as the editor's own process in the application folder.
EditTimes timeEditorProcess(const QString &appDir, const QString &emptyFile)
{
    QProcess child;
    child.setWorkingDirectory(appDir);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--open"), emptyFile});
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        qFatal("the editor's process failed: %s", child.readAllStandardError().constData());
    EditTimes t;
    const QList<QByteArray> v = child.readAllStandardOutput().trimmed().split(' ');
    if (v.size() != 7)
        qFatal("the editor's process said nothing");
    t.shown = v[0].toDouble();
    t.loaded = v[1].toDouble();
    t.saved = v[2].toDouble();
    t.longestPause = v[3].toDouble();
    t.baseKb = v[4].toLong();
    t.openKb = v[5].toLong();
    t.peakKb = v[6].toLong();
    return t;
}

struct Spread {
    double min, median, max;
};

Spread spread(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v.back()};
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ZApplication app(argc, argv);
    // The timed notice "Save success " would stand for a second; it is not part of saving.
    ModalSeam::setHandler([](const ModalRequest &) { return ModalAnswer {0, {}}; });
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == QLatin1String("--open")) {
        const EditTimes t = timeEditor(app, args.at(2));
        std::printf("%.3f %.3f %.3f %.3f %ld %ld %ld\n", t.shown, t.loaded, t.saved, t.longestPause,
                    t.baseKb, t.openKb, t.peakKb);
        return 0;
    }
    int megabytes = 10;
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--runs"))
            runs = std::max(1, args.at(i + 1).toInt());
        if (args.at(i) == QLatin1String("--mb"))
            megabytes = std::max(1, args.at(i + 1).toInt());
    }

    QTemporaryDir work;
    const QString appDir = work.filePath(QStringLiteral("app"));
    QDir().mkpath(appDir);
    const QString emptyFile = work.filePath(QStringLiteral("empty.txt"));
    writeFile(emptyFile, QByteArray());

    std::printf("Edit, %d MB texts, %d runs, each in a process of its own; iconv and Edit in "
                "turn, ms (min / median / max)\n\n",
                megabytes, runs);
    const struct {
        const char *label;
        const char *codecValue;
        const char *iconvName;
        const char *qtName;
    } kinds[] = {{"UTF-8", "4", "UTF-8", "UTF-8"}, {"GBK", "2", "GBK", "GBK"}};
    for (const auto &kind : kinds) {
        QTextCodec *codec = QTextCodec::codecForName(kind.qtName);
        const QString text = makeText(codec, qsizetype(megabytes) * 1024 * 1024);
        const QByteArray bytes = codec->fromUnicode(text);
        const QString file = work.filePath(QStringLiteral("text-%1.txt").arg(kind.label));
        const QString utf16 = work.filePath(QStringLiteral("text-%1.utf16").arg(kind.label));
        const QString out = work.filePath(QStringLiteral("out-%1.txt").arg(kind.label));
        writeFile(file, bytes);
        writeFile(utf16, QTextCodec::codecForName("UTF-16LE")->fromUnicode(text));
        writeFile(appDir + QStringLiteral("/system.txt"),
                  QStringLiteral("TXTFile::%1\r\nCodec::%2\r\nnewline::1\r\nTwindow::0\r\n")
                      .arg(file, QLatin1String(kind.codecValue))
                      .toUtf8());
        const QString from = QString::fromLatin1(kind.iconvName);
        const QString decode
            = QStringLiteral("iconv -f %1 -t UTF-16LE %2 > /dev/null").arg(from, quoted(file));
        const QString encode = QStringLiteral("iconv -f UTF-16LE -t %1 %2 > %3")
                                   .arg(from, quoted(utf16), quoted(out));
        const QString catSync
            = QStringLiteral("cat %1 > %2 && sync %2").arg(quoted(file), quoted(out));

        // Warm: the file is in the page cache, as a file just listed would be.
        shellMs(decode);
        timeEditorProcess(appDir, emptyFile);
        std::vector<double> shown, whole, pause, saved, decodeMs, encodeMs, syncMs;
        std::vector<double> shownRatio, saveRatio, syncRatio, openMemory, memory, open, peak;
        for (int i = 0; i < runs; ++i) {
            writeFile(file, bytes);
            decodeMs.push_back(shellMs(decode));
            const EditTimes t = timeEditorProcess(appDir, emptyFile);
            encodeMs.push_back(shellMs(encode));
            syncMs.push_back(shellMs(catSync));
            shown.push_back(t.shown);
            whole.push_back(t.loaded);
            pause.push_back(t.longestPause);
            saved.push_back(t.saved);
            shownRatio.push_back(t.shown / decodeMs.back());
            saveRatio.push_back(t.saved / encodeMs.back());
            syncRatio.push_back(t.saved / syncMs.back());
            const auto perFile
                = [&](long kb) { return double(kb - t.baseKb) * 1024 / double(bytes.size()); };
            openMemory.push_back(perFile(t.openKb));
            memory.push_back(perFile(t.peakKb));
            open.push_back(double(t.openKb) / 1024);
            peak.push_back(double(t.peakKb) / 1024);
        }
        const auto row = [](const char *what, const std::vector<double> &v, const char *unit) {
            const Spread s = spread(v);
            std::printf("  %-44s %9.2f %9.2f %9.2f %s\n", what, s.min, s.median, s.max, unit);
        };
        std::printf("%s, %.1f MB:\n", kind.label, double(bytes.size()) / 1e6);
        row("iconv decode", decodeMs, "ms");
        row("Edit, first screen painted", shown, "ms");
        row("  shown / iconv decode", shownRatio, "");
        row("Edit, whole text in the field", whole, "ms");
        row("Edit, longest pause while the rest arrives", pause, "ms");
        row("Edit, peak memory until the text is in", open, "MB");
        row("  (that - editor of an empty file) / file", openMemory, "");
        row("Edit, peak memory with the save", peak, "MB");
        row("  (that - editor of an empty file) / file", memory, "");
        row("iconv encode", encodeMs, "ms");
        row("cat > file && sync", syncMs, "ms");
        row("Edit, save", saved, "ms");
        row("  save / iconv encode", saveRatio, "");
        row("  save / (cat + sync)", syncRatio, "");
        std::printf("\n");
    }
    const double spawn = medianShellMs(QStringLiteral("true"));
    std::printf("starting a shell command alone: %.1f ms (in every iconv and cat time)\n", spawn);
    return 0;
}
