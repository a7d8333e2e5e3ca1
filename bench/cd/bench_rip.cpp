// Ripping a 10-minute track from a disc image through CDRip3.dll, against libcdio's own
// cd-read reading the same sectors of the same image in audio mode into a file, in one run.
// Prints both times, their ratio (the target: at most 2), and the peak memory after a
// 1-minute and after a 10-minute rip (it must not grow with the track).
//
//   bench_rip [minutes]      (default 10)

#include "../BenchSupport.h"

#include "CDRipIntf.h"
#include "DiscImages.h"
#include "MessageList.h"
#include "TrackRipper.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Log lines go to stderr, so stdout carries only the figures. Progress is dropped, but message
// pumping still reaches the base class, so its cost stays in the timed rips.
struct QuietHost : RipHost
{
    // Set to zero before each timed rip, so the count printed at the end belongs to the last rip
    // alone.
    int pumps = 0;
    void LogEvent(const QString &line) override { std::fprintf(stderr, "%s\n", qPrintable(line)); }
    void setRipProgress(int) override {}
    void processMessages() override
    {
        ++pumps;
        RipHost::processMessages();
    }
};

// The kernel's high-water mark for this process, which never falls; on Linux ru_maxrss is in KiB.
// RUSAGE_SELF leaves out child processes, so sox and cd-read don't count.
long peakKiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// sox writes the track straight into the BIN, so the bench holds none of it in memory.
// sectors: a multiple of 75, so the track is whole seconds.
void makeImage(const QString &dir, const QString &name, int sectors)
{
    // Raw output has no header, so the BIN is bare 16-bit stereo: 44100 * 4 = 176400 bytes a
    // second, exactly 75 sectors of 2352 bytes.
    QProcess sox;
    sox.start(QStringLiteral("sox"),
              {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
               QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"),
               QStringLiteral("16"), QStringLiteral("-e"), QStringLiteral("signed"),
               QStringLiteral("-L"), QStringLiteral("-t"), QStringLiteral("raw"),
               dir + QLatin1Char('/') + name + QStringLiteral(".bin"), QStringLiteral("synth"),
               QString::number(sectors / 75), QStringLiteral("pinknoise"), QStringLiteral("vol"),
               QStringLiteral("0.5")});
    // waitForFinished also returns false when the program could not be started, so a missing sox
    // ends here too.
    if (!sox.waitForFinished(600000) || sox.exitCode() != 0) {
        std::fprintf(stderr, "sox failed\n");
        std::exit(1);
    }
    QFile cue(dir + QLatin1Char('/') + name + QStringLiteral(".cue"));
    cue.open(QIODevice::WriteOnly);
    cue.write("FILE \"" + name.toUtf8() +
              ".bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
}

double cdRead(const QString &cue, int sectors, const QString &out)
{
    // Started before the process is launched, so the figure includes cd-read's start and exit as
    // well as its reading.
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(QStringLiteral("cd-read"),
            {QStringLiteral("--no-header"), QStringLiteral("-m"), QStringLiteral("audio"),
             QStringLiteral("-c"), cue, QStringLiteral("-s"), QStringLiteral("0"),
             QStringLiteral("-n"), QString::number(sectors), QStringLiteral("-o"), out});
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        std::fprintf(stderr, "cd-read failed\n");
        std::exit(1);
    }
    return double(t.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // atoi gives 0 for text that isn't a number, and max then raises it to 1.
    const int minutes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    // 60 s * 75 sectors = 4500 a minute, so 10 minutes give 45000, always the multiple of 75 that
    // makeImage needs.
    const int sectors = minutes * 4500;
    QTemporaryDir dir;
    const QString d = dir.path();
    makeImage(d, QStringLiteral("short"), 4500);
    makeImage(d, QStringLiteral("long"), sectors);
    const QString appDir = d + QStringLiteral("/app/");
    installCdLibrary(appDir, {d + QStringLiteral("/short.cue"), d + QStringLiteral("/long.cue")});

    CDRipIntf intf(appDir + QStringLiteral("CDRip3.dll"));
    intf.start();
    if (!intf.CDRipReady()) {
        std::fprintf(stderr, "CDRip3.dll not ready: %s\n", qPrintable(intf.loadError()));
        return 1;
    }
    MessageList messages;
    QuietHost host;
    TrackRipper ripper(intf, messages, appDir, host);

    // The short image must be ripped before the long one: the peak can't go down, so in the other
    // order the 1-minute figure would already include the long rip.
    if (ripper.RipCDTrack(1, 0) != TrackRipper::Ripped)
        return 1;
    const long afterShort = peakKiB();
    if (ripper.RipCDTrack(1, 1) != TrackRipper::Ripped)
        return 1;
    const long afterOneLong = peakKiB();

    cdRead(d + QStringLiteral("/long.cue"), sectors,
           d + QStringLiteral("/warm.raw")); // warms the page cache
    std::vector<double> ours, theirs;
    // The two sides take turns, so a slow spell of the machine tends to hit both and distorts the
    // ratio less.
    for (int run = 0; run < 3; ++run) {
        theirs.push_back(
            cdRead(d + QStringLiteral("/long.cue"), sectors, d + QStringLiteral("/cdread.raw")));
        QElapsedTimer t;
        t.start();
        host.pumps = 0;
        const int code = ripper.RipCDTrack(1, 1);
        // The time is taken before the result is checked, so error reporting never enters it.
        ours.push_back(double(t.nsecsElapsed()) / 1e9);
        if (code != TrackRipper::Ripped) {
            std::fprintf(stderr, "rip failed with code %d\n", code);
            return 1;
        }
    }
    const long afterLong = peakKiB();
    const qint64 wavBytes = QFileInfo(ripper.tempWavPath()).size();
    // The WAV is the track plus a 44-byte header, cd-read's file the track alone: 45000 sectors
    // give 105840044 and 105840000 bytes. Widening to qint64 comes before the multiplication
    // because an int would overflow from 203 minutes on.
    const bool same = wavBytes == qint64(sectors) * 2352 + 44 &&
                      QFileInfo(d + QStringLiteral("/cdread.raw")).size() == qint64(sectors) * 2352;

    const double a = median(ours), b = median(theirs);
    // Adding 222 before dividing by 223 rounds up, so a last, partly filled chunk counts: 45000
    // sectors make 202.
    std::printf("track: %d min, %d sectors, %d chunks (%d messages pumps)\n", minutes, sectors,
                (sectors + 222) / 223, host.pumps);
    std::printf("cd-read:       %.3f s (median of 3)\n", b);
    std::printf("CDRip3 rip:    %.3f s (median of 3)\n", a);
    std::printf("ratio:         %.2f (target <= 2.00) %s\n", a / b, a / b <= 2.0 ? "OK" : "OVER");
    std::printf("peak memory:   %ld KiB after a 1-minute rip, %ld KiB after a %d-minute rip, %ld "
                "KiB at the end\n",
                afterShort, afterOneLong, minutes, afterLong);
    std::printf("sizes:         %s\n", same ? "both outputs hold the whole track" : "MISMATCH");
    // Only the sizes decide the exit status; a ratio over the target is just printed as OVER.
    return same ? 0 : 1;
}
