// Start-up benchmark: time from starting the process to its first shown main window, for
// Kestrelmarch and for a minimal Qt Widgets program, alternately, under the offscreen
// platform. Prints the medians and their ratio (target: at most 1.5).
#include "../BenchSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

double runOnce(const QString &program, const QProcessEnvironment &env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    p.start(program, {});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s did not end cleanly\n", qPrintable(program));
        std::exit(1);
    }
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 21;
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"KESTRELMARCH_REGISTRY"_s, dir.filePath(u"registry.ini"_s));
    env.insert(u"XDG_RUNTIME_DIR"_s, dir.path());
    // No update check: a benchmark reaches no network, and no answer box can hold a start.
    env.insert(u"KESTRELMARCH_UPDATE_SERVER"_s, QString());

    // One start of each first, so that both find their libraries in the page cache.
    runOnce(QStringLiteral(KM_BASELINE), env);
    runOnce(QStringLiteral(KM_PROGRAM), env);
    std::vector<double> base, ours;
    for (int i = 0; i < runs; ++i) {
        base.push_back(runOnce(QStringLiteral(KM_BASELINE), env));
        ours.push_back(runOnce(QStringLiteral(KM_PROGRAM), env));
    }
    const double b = median(base), o = median(ours);
    std::printf("start-up to the first shown window, median of %d runs\n", runs);
    std::printf("  minimal Qt Widgets program: %8.1f ms\n", b);
    std::printf("  Kestrelmarch:               %8.1f ms\n", o);
    std::printf("  ratio:                      %8.2f (target <= 1.50)\n", o / b);
    return 0;
}
