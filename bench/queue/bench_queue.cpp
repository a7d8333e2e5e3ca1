// A collection of tens of thousands of tracks, through the main window as a user has it:
//   queueing: 10,000 command-line entries put into the queue and shown (target: at most
//             1 s), and the cost per entry at 10,000 against that at 100;
//   run:      2,000 one-second WAV files given on the command line, checked with the real
//             analyzer, against a plain loop that runs the analyzer on each file (target:
//             at most 1.3);
//   scale:    the run's own time per entry (run minus the plain loop, with an analyzer that
//             answers at once) at 10,000 entries against that at 100 (target: at most 1.2).
// Usage: bench_queue [files for the run, default 2000] [entries for the scale, default 10000]
#include "../BenchSupport.h"

#include "CommandLine.h"
#include "ConsoleApp.h"
#include "MainUnit.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

#include <unistd.h>

namespace {

QString S(const char *t)
{
    return QString::fromUtf8(t);
}

// count names of one WAV file (hard links, so every run reads the same cached data), spread
// over folders of 100 as albums are.
QStringList wavFiles(const QString &dir, const QString &wav, int count)
{
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QString folder = QStringLiteral("%1/album %2").arg(dir).arg(i / 100, 3, 10, QChar(u'0'));
        QDir().mkpath(folder);
        files << QStringLiteral("%1/track %2.wav").arg(folder).arg(i % 100, 2, 10, QChar(u'0'));
        if (::link(QFile::encodeName(wav).constData(), QFile::encodeName(files.last()).constData()) != 0)
            QFile::copy(wav, files.last());
    }
    return files;
}

TMainFrm::Startup startup(const QString &app, const QStringList &arguments)
{
    TMainFrm::Startup s;
    s.appDir = app;
    s.arguments = arguments;
    return s;
}

// Queues the arguments as the first activation does and lets the window show them.
double queueing(const QString &app, const QStringList &arguments)
{
    TMainFrm w(startup(app, {}));
    w.show();
    QApplication::processEvents();
    QElapsedTimer t;
    t.start();
    for (const QueuedArgument &a : queuedArguments(arguments, currentFolder()))
        w.queue.append(a.display, a.entry);
    QApplication::processEvents();
    const double s = t.nsecsElapsed() / 1e9;
    if (w.QueueList->count() != arguments.size()) {
        std::printf("the queue list shows %d of %d entries\n", int(w.QueueList->count()),
                    int(arguments.size()));
        std::exit(1);
    }
    return s;
}

// The program as started with the files on its command line: from the first activation,
// which queues them and starts the run, to the run's end.
double commandLineRun(const QString &app, const QStringList &files)
{
    TMainFrm w(startup(app, files));
    QElapsedTimer t;
    t.start();
    w.show();
    w.activateWindow();
    // The run starts from a queued click and holds this call until it has ended.
    while (w.SumList->count() < files.size() && t.elapsed() < 3600 * 1000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    const double s = t.nsecsElapsed() / 1e9;
    if (w.SumList->count() < files.size() || w.queue.count() != 0) {
        std::printf("the run did not check every file\n");
        std::exit(1);
    }
    return s;
}

double plainLoop(const QString &app, const QStringList &files)
{
    QElapsedTimer t;
    t.start();
    for (const QString &f : files) {
        QStringList out;
        RunConsoleApp(app + S("Codecs/Analyzer/auCDtect.exe"), {S("-mS0"), f}, out);
    }
    return t.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int runFiles = argc > 1 ? std::max(10, std::atoi(argv[1])) : 2000;
    const int scale = argc > 2 ? std::max(200, std::atoi(argv[2])) : 10000;
    QTemporaryDir dir;
    qputenv("KESTRELMARCH_REGISTRY", QFile::encodeName(dir.filePath(S("registry.ini"))));
    qputenv("KESTRELMARCH_UPDATE_SERVER", "");
    const QString analyzer = S(KM_BENCH_APPDIR "/Codecs/Analyzer/auCDtect.exe");
    if (!QFile::exists(analyzer)) {
        std::printf("the analyzer is not built\n");
        return 1;
    }
    const QString one = dir.filePath(S("one.wav"));
    QProcess sox;
    sox.start(S("sox"), {S("-n"), S("-r"), S("44100"), S("-c"), S("2"), S("-b"), S("16"), one,
                         S("synth"), S("1"), S("pinknoise")});
    if (!sox.waitForFinished(60000) || sox.exitCode() != 0) {
        std::printf("sox is missing\n");
        return 1;
    }
    const QStringList many = wavFiles(dir.filePath(S("music")), one, std::max(scale, runFiles));
    const QString realApp = benchProgramFolder(dir.filePath(S("real")), S(KM_BENCH_APPDIR), analyzer);

    // 1. Queueing.
    std::vector<double> small;
    for (int i = 0; i < 5; ++i)
        small.push_back(queueing(realApp, many.mid(0, 100)));
    const double q100 = median(small);
    const double qLarge = queueing(realApp, many.mid(0, scale));
    std::printf("queueing: 100 entries %.4f s, %d entries %.3f s (target <= 1 s at 10,000); "
                "per entry at %d / at 100: %.2f\n",
                q100, scale, qLarge, scale, (qLarge / scale) / (q100 / 100));

    // 2. A run over one-second WAV files with the real analyzer.
    const QStringList files = many.mid(0, runFiles);
    const double loop = plainLoop(realApp, files);
    const double run = commandLineRun(realApp, files);
    std::printf("run over %d one-second WAV files: run %.2f s, plain loop %.2f s, ratio %.3f "
                "(target <= 1.3)\n",
                int(files.size()), run, loop, run / loop);

    // 3. The run's own time per entry, with an analyzer that answers at once.
    QTemporaryDir quickDir;
    const QString script = writeStandInAnalyzer(quickDir.filePath(S("quick.sh")),
                                                "This track looks like CDDA with probability 97%");
    const QString quickApp = benchProgramFolder(quickDir.filePath(S("quick")), S(KM_BENCH_APPDIR), script);
    std::vector<double> own100;
    for (int i = 0; i < 5; ++i) {
        const QStringList hundred = many.mid(0, 100);
        const double l = plainLoop(quickApp, hundred);
        own100.push_back((commandLineRun(quickApp, hundred) - l) / 100);
    }
    const double per100 = median(own100);
    const double lLarge = plainLoop(quickApp, many.mid(0, scale));
    const double perLarge = (commandLineRun(quickApp, many.mid(0, scale)) - lLarge) / scale;
    std::printf("run's own time per entry: %.2f ms at 100, %.2f ms at %d, ratio %.2f "
                "(target <= 1.2 at 10,000)\n",
                per100 * 1e3, perLarge * 1e3, scale, perLarge / per100);
    return 0;
}
