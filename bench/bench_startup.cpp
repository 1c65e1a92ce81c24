/*
 * Times three programs from launch to exit and sets each against two bare-window runs from the
 * same round. A temporary folder holds the inputs and a system.txt naming them, and each program
 * becomes a job that runs one process to its end. The jobs go to Bench::interleave, whose timings
 * are read back by job position: 0 is the bare window with text, 1 the empty one, and the measured
 * programs start at 2. A failing job just sets a shared flag, so the rounds still run through
 * before main gives up without results.
 */
#include "pairs.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

// bench_startup [--runs N]: each program started on the offscreen platform until its first
// window is painted (the process ends there, TARNEL_EXIT_AT_FIRST_FRAME), in turn with a
// bare Qt Widgets window doing the same, once showing a label of text (what any window with
// text pays for its fonts) and once empty: filemanager on a folder of 30 entries, Edit on a
// small text, Img on a 640 × 480 picture.
namespace {

constexpr double Target = 1.15;

bool write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    const int runs = Bench::takeRuns(args, 21);

    // An application folder of its own, with what each program opens.
    QTemporaryDir appDir;
    const QString a = appDir.path();
    QDir().mkpath(a + QStringLiteral("/small"));
    for (int i = 0; i < 30; ++i)
        write(a + QStringLiteral("/small/entry %1.txt").arg(i), "x");
    write(a + QStringLiteral("/note.txt"), QByteArray("A short note.\n").repeated(40));
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    picture.save(a + QStringLiteral("/picture.png"));
    const QByteArray dir = QFile::encodeName(a);
    // The paths are joined as encoded bytes, not as QString, so they reach the file exactly as the
    // file system spells them. Each setting is a key, two colons and a value, ended by CR LF.
    write(a + QStringLiteral("/system.txt"),
          "PassWord::\r\nHide::0\r\nTaxis::0\r\nwindow::1\r\nclick::0\r\nFile::" + dir
              + "/small\r\nTXTFile::" + dir + "/note.txt\r\nImgFile::" + dir
              + "/picture.png\r\nCodec::0\r\n");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TARNEL_EXIT_AT_FIRST_FRAME"), QStringLiteral("1"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), a);
    bool failed = false;
    // Program and arguments are captured by value because they are parameters that end when start
    // returns. The environment, folder and failed flag are main's own and outlive the jobs, so
    // references to them are enough.
    auto start = [&](const QString &program, const QStringList &arguments = {}) {
        return [&, program, arguments] {
            QProcess p;
            p.setProcessEnvironment(env);
            p.setWorkingDirectory(a);
            p.setStandardOutputFile(QProcess::nullDevice());
            p.setStandardErrorFile(QProcess::nullDevice());
            p.start(program, arguments);
            // waitForFinished also returns false when the program could not be started, so a wrong
            // path lands here as well as a run over 20 seconds. The exit status is tested before
            // the exit code, which means nothing after a crash.
            if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit
                || p.exitCode() != 0) {
                std::fprintf(stderr, "bench_startup: %s did not reach its first frame\n",
                             qPrintable(program));
                failed = true;
            }
        };
    };
    struct Program {
        const char *label;
        const char *path;
    };
    const Program programs[]
        = {{"filemanager", TARNEL_FILEMANAGER}, {"Edit", TARNEL_EDIT}, {"Img", TARNEL_IMG}};
    std::vector<std::function<void()>> jobs {
        start(QStringLiteral(TARNEL_BARE), {QStringLiteral("--text")}),
        start(QStringLiteral(TARNEL_BARE))};
    for (const Program &p : programs)
        jobs.push_back(start(QString::fromLocal8Bit(p.path)));

    std::printf("%s, %s\n", qPrintable(QDateTime::currentDateTime().toString(Qt::ISODate)),
                qPrintable(Bench::machine()));
    std::printf("start to first painted frame, offscreen, %d rounds after a warm one, each "
                "program in turn with a bare Qt Widgets window\n",
                runs);
    const auto t = Bench::interleave(jobs, runs);
    if (failed)
        return 1;
    std::printf("bare window with a label of text %.1f ms, empty %.1f ms (medians)\n",
                Bench::median(t[0]), Bench::median(t[1]));
    std::printf("%-14s %8s %23s %23s\n", "", "ms", "x bare text (min med max)",
                "x bare empty (min med max)");
    for (size_t i = 0; i < std::size(programs); ++i) {
        // The programs follow the two bare windows in the job list, hence the offset: Edit is i =
        // 1 and its times are t[3].
        const Bench::Spread r = Bench::spread(Bench::ratios(t[i + 2], t[0]));
        const Bench::Spread e = Bench::spread(Bench::ratios(t[i + 2], t[1]));
        // Only the ratio to the window with text decides the verdict: 44 ms against 40 ms is 1.10
        // and met, 48 ms is 1.20 and not.
        std::printf("%-14s %8.1f       %5.2f %5.2f %5.2f       %5.2f %5.2f %5.2f  %s\n",
                    programs[i].label, Bench::median(t[i + 2]), r.min, r.median, r.max, e.min,
                    e.median, e.max, r.median <= Target ? "met" : "NOT MET");
    }
    std::printf("target: median <= %.2f x the bare window with text\n", Target);
    return 0;
}
