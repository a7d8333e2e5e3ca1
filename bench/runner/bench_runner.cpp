// Runner and bridge throughput, as ratios against a baseline measured in the same run:
//   runner: RunConsoleApp reading a child's 50 MB of short lines, against the same child
//           piped to `cat >/dev/null` (target: at least 0.80 of cat's throughput);
//   flac:   the FLAC bridge decoding a 5-minute stereo file, against `flac -d` on the same
//           file (target: at least 0.90 of its speed).
// Each figure is the best of five rounds.
#include "ConsoleApp.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

double best(const std::function<void()> &f, int rounds = 5)
{
    double best = 1e9;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, t.nsecsElapsed() / 1e9);
    }
    return best;
}

bool run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    return p.waitForFinished(600000) && p.exitCode() == 0;
}

QString S(const char *t)
{
    return QString::fromUtf8(t);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString child = QCoreApplication::applicationDirPath() + S("/km_bench_lines");
    QStringList out;
    const double runner = best([&] {
        out.clear();
        RunConsoleApp(child, {S("50")}, out);
    });
    const double cat = best([&] { run(S("sh"), {S("-c"), S("\"$0\" 50 | cat >/dev/null"), child}); });
    std::printf("runner: %.3f s, cat: %.3f s, throughput ratio %.2f (target >= 0.80)\n", runner,
                cat, cat / runner);

    QTemporaryDir dir;
    const QString wav = dir.filePath(S("long.wav")), flac = dir.filePath(S("long.flac"));
    if (!run(S("sox"), {S("-n"), S("-r"), S("44100"), S("-c"), S("2"), S("-b"), S("16"), wav,
                        S("synth"), S("300"), S("pinknoise")}) ||
        !run(S("flac"), {S("-s"), S("-f"), S("-o"), flac, wav})) {
        std::printf("flac: cannot make the 5-minute file (sox, flac)\n");
        return 1;
    }
    const QString bridge = S(KM_BENCH_APPDIR "/Codecs/FLAC/FLAC.EXE");
    const QString target = dir.filePath(S("temp.wav"));
    const double viaBridge = best([&] {
        QStringList o;
        RunConsoleApp(bridge, {flac, S("-d"), S("--output-name=") + target}, o);
    });
    const double direct = best([&] { run(S("flac"), {S("-d"), S("-s"), S("-f"), S("-o"), target, flac}); });
    std::printf("flac bridge: %.3f s, flac -d: %.3f s, speed ratio %.2f (target >= 0.90)\n",
                viaBridge, direct, direct / viaBridge);
    return 0;
}
