// Times the folder scan of a generated tree against find(1) over the same tree, in the same
// run, and prints both times and their ratio. The target: scan / find <= 1.5.
//
//   bench_scan [TREE]   TREE is made (100,000 files in 5,000 folders) when it does not exist;
//                       without it a temporary tree is made and removed afterwards.

#include "../BenchSupport.h"

#include "FolderScan.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int Folders = 5000;
constexpr int FilesPerFolder = 20;

// 20 top folders of 10 folders of 24 (+1 for the folder itself) = 5,000 folders in three
// levels, each with 20 files of mixed types and letter case.
void makeTree(const QString &root)
{
    // Ten of the twenty endings match the masks in main once case is ignored, so about half of the
    // tree has to be rejected by name.
    static const char *const exts[] = {".flac", ".FLAC", ".wav", ".Wav", ".ape", ".APE", ".shn",
                                       ".pac",  ".mp3",  ".txt", ".jpg", ".cue", ".log", ".m3u",
                                       ".Flac", ".WAV",  ".nfo", ".png", ".ogg", ".sfv"};
    // Counts finished folders and also shifts the endings from one folder to the next.
    int made = 0;
    for (int a = 0; a < 20 && made < Folders; ++a) {
        for (int b = 0; b < 10 && made < Folders; ++b) {
            // Pass 0 fills the album folder itself, passes 1 to 24 the disc folders below it.
            for (int c = 0; c <= 24 && made < Folders; ++c) {
                QString dir = root + QStringLiteral("/Artist %1/Album %2").arg(a).arg(b);
                if (c > 0)
                    dir += QStringLiteral("/Disc %1").arg(c);
                QDir().mkpath(dir);
                for (int f = 0; f < FilesPerFolder; ++f) {
                    // f is part of the name, so names in a folder never collide. With 20 files and
                    // 20 endings each folder gets every ending once; for made = 3 and f = 18, 21 %
                    // 20 picks ".FLAC".
                    const QByteArray path = QFile::encodeName(
                        dir + QStringLiteral("/%1 Track %2").arg(f % 7).arg(f)
                        + QString::fromLatin1(exts[(f + made) % 20]));
                    // The files stay empty, since both sides match names and types, not contents.
                    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT, 0644);
                    if (fd >= 0)
                        ::close(fd);
                }
                ++made;
            }
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    QString tree = argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.path() + QStringLiteral("/tree");
    // A tree that already exists is used as it stands, whatever its size, so a named one can serve
    // later runs without being made again.
    if (!QDir(tree).exists()) {
        std::printf("making the tree in %s\n", qPrintable(tree));
        makeTree(tree);
    }

    const QStringList masks = {QStringLiteral("*.ape"), QStringLiteral("*.flac"),
                               QStringLiteral("*.wav"), QStringLiteral("*.shn"),
                               QStringLiteral("*.pac")};
    // The parentheses keep -type f applied to all five patterns; without them it would bind to
    // *.ape alone, as "and" is stronger than -o. No shell is involved, so they and the asterisks
    // need no quoting.
    const QStringList findArgs = {tree,
                                  QStringLiteral("-type"), QStringLiteral("f"),
                                  QStringLiteral("("),
                                  QStringLiteral("-iname"), QStringLiteral("*.ape"), QStringLiteral("-o"),
                                  QStringLiteral("-iname"), QStringLiteral("*.flac"), QStringLiteral("-o"),
                                  QStringLiteral("-iname"), QStringLiteral("*.wav"), QStringLiteral("-o"),
                                  QStringLiteral("-iname"), QStringLiteral("*.shn"), QStringLiteral("-o"),
                                  QStringLiteral("-iname"), QStringLiteral("*.pac"),
                                  QStringLiteral(")")};

    constexpr int Rounds = 7;
    std::vector<double> scanMs, findMs;
    qsizetype scanCount = 0, findCount = 0;
    // Runs Rounds + 1 = 8 passes, of which 7 are kept.
    for (int round = 0; round <= Rounds; ++round) { // round 0 warms the caches
        QElapsedTimer t;
        t.start();
        QProcess find;
        find.start(QStringLiteral("find"), findArgs);
        // -1 waits without a limit, as the default of 30 seconds could cut off a large tree.
        // Process start and collecting the output are part of find's time.
        find.waitForFinished(-1);
        const QByteArray out = find.readAllStandardOutput();
        const double findTime = double(t.nsecsElapsed()) / 1e6;
        // find prints one path per line, so line ends count the files.
        findCount = out.count('\n');

        t.restart();
        // Built anew inside the timed part, so each round pays for the setup and starts with an
        // empty result list.
        FolderScan scan(masks, true);
        QStringList found;
        if (!scan.search(tree + u'/', found)) {
            std::fprintf(stderr, "the scan failed: %s\n", qPrintable(scan.failure()));
            return 1;
        }
        const double scanTime = double(t.nsecsElapsed()) / 1e6;
        scanCount = found.size();
        if (round > 0) {
            findMs.push_back(findTime);
            scanMs.push_back(scanTime);
        }
    }
    // Times are comparable only if both sides found equally many files. The counts are those of
    // the last round.
    if (scanCount != findCount) {
        std::fprintf(stderr, "the scan found %lld files, find %lld\n", qlonglong(scanCount),
                     qlonglong(findCount));
        return 1;
    }
    const double s = median(scanMs), f = median(findMs);
    std::printf("files found: %lld\nfind:  %.1f ms (median of %d)\nscan:  %.1f ms\nratio scan/find: %.2f (target <= 1.50)\n",
                qlonglong(scanCount), f, Rounds, s, s / f);
    // Exit status 0 means the target was met and 2 that it was missed, while 1 is kept for a
    // failed scan or differing counts. For example, 30 ms against 25 ms is 1.2 and gives 0.
    return s / f <= 1.5 ? 0 : 2;
}
