// The check run's own cost, as ratios measured in the same run:
//   overhead: a run over 500 short WAV files with the real analyzer, against the same
//             analyzer run on the same files one after the other from a plain loop
//             (target: at most 1.15);
//   main CPU: the main thread's CPU time during a run of three long analyses, as a share of
//             the wall time (target: under 5%);
//   results:  the cost of adding 1,000 lines to the results list holding 100,000 lines,
//             against adding them to one holding 10 (target: at most 1, within noise).
#include "../BenchSupport.h"

#include "CheckRun.h"
#include "ConsoleApp.h"
#include "MainRunHost.h"
#include "MainUnit.h"
#include "MessageList.h"
#include "Options.h"
#include "Queue.h"
#include "RunLogWriter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

#include <sys/resource.h>

namespace {

QString S(const char *t)
{
    return QString::fromUtf8(t);
}

bool run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(600000) && p.exitCode() == 0;
}

// A host that shows nothing: only the run's own work is measured.
using QuietHost = NullRunHost;

double threadCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// One whole run over queue; returns the wall time in seconds.
double checkRun(const QString &app, const QStringList &entries, double *mainCpu = nullptr)
{
    MessageList messages;
    Options options;
    Queue queue;
    for (const QString &e : entries)
        queue.append(e.section(u'/', -1), e);
    RunLogWriter logs(
        messages, options, app, [] { return LogHeader{S("KESTRELMARCH vbench"), S("~~~~"), S("-===-")}; },
        [](const QString &) { return 3; }, [](const QString &f) { return f; });
    QuietHost host;
    CheckRun checkRun(host, options, queue, messages, logs, app, S("bench"));
    QElapsedTimer t;
    const double cpu0 = threadCpuSeconds();
    t.start();
    checkRun.StartBtnClick();
    const double wall = t.nsecsElapsed() / 1e9;
    if (mainCpu)
        *mainCpu = threadCpuSeconds() - cpu0;
    return wall;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString analyzer = S(KM_BENCH_APPDIR "/Codecs/Analyzer/auCDtect.exe");
    if (!QFile::exists(analyzer)) {
        std::printf("the analyzer is not built\n");
        return 1;
    }

    // 1. 500 short WAV files: the run against a plain loop over the same analyzer.
    const QString one = dir.filePath(S("one.wav"));
    if (!run(S("sox"), {S("-n"), S("-r"), S("44100"), S("-c"), S("2"), S("-b"), S("16"), one,
                        S("synth"), S("0.5"), S("pinknoise")})) {
        std::printf("sox is missing\n");
        return 1;
    }
    QDir().mkpath(dir.filePath(S("music")));
    QStringList files;
    for (int i = 0; i < 500; ++i) {
        files << dir.filePath(QStringLiteral("music/%1.wav").arg(i, 3, 10, QChar(u'0')));
        QFile::copy(one, files.last());
    }
    const QString realApp = benchProgramFolder(dir.filePath(S("real")), S(KM_BENCH_APPDIR), analyzer);
    double best = 1e9, loop = 1e9;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer t;
        t.start();
        for (const QString &f : std::as_const(files)) {
            QStringList out;
            RunConsoleApp(realApp + S("Codecs/Analyzer/auCDtect.exe"), {S("-mS0"), f}, out);
        }
        loop = std::min(loop, t.nsecsElapsed() / 1e9);
        best = std::min(best, checkRun(realApp, {dir.filePath(S("music/"))}));
    }
    std::printf("500 files: run %.3f s, plain loop %.3f s, ratio %.3f (target <= 1.15)\n", best, loop,
                best / loop);

    // 2. Long analyses: the main thread sleeps while it waits.
    QTemporaryDir slowDir;
    const QString script = writeStandInAnalyzer(slowDir.filePath(S("slow.sh")),
                                                "This track looks like CDDA with probability 99%", 2);
    const QString slowApp = benchProgramFolder(slowDir.filePath(S("slow")), S(KM_BENCH_APPDIR), script);
    double cpu = 0;
    const double wall = checkRun(slowApp, files.mid(0, 3), &cpu);
    std::printf("long analyses: main thread %.3f s CPU in %.3f s, %.2f%% (target < 5%%)\n", cpu, wall,
                100.0 * cpu / wall);

    // 3. The results list: adding lines costs the same with 100,000 lines as with 10.
    TMainFrm::Startup s;
    s.appDir = realApp;
    s.arguments = QStringList();
    TMainFrm window(s);
    window.show();
    MainRunHost host(window);
    const auto addThousand = [&] {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < 1000; ++i)
            host.addResult(QStringLiteral("track %1.wav: CDDA (97%)").arg(i), ItemKind::CDDA);
        QApplication::processEvents();
        return t.nsecsElapsed() / 1e9;
    };
    for (int i = 0; i < 10; ++i)
        host.addResult(S("x"), ItemKind::Error);
    const double small = addThousand();
    while (window.SumList->count() < 100000)
        host.addResult(S("filler.wav: MPEG (80%)"), ItemKind::MPEG);
    QApplication::processEvents();
    const double large = addThousand();
    std::printf("results list: 1000 lines after 10: %.4f s, after 100,000: %.4f s, ratio %.2f\n", small,
                large, large / small);
    return 0;
}
