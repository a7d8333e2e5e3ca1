#pragma once
// What the benchmarks share.

#include <QDir>
#include <QFile>
#include <QString>

#include <algorithm>
#include <vector>

// The median of a set of timings (the upper one of the middle two for an even count).
inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A stand-in analyzer: a shell script at path that prints the given verdict line, after
// `sleepSeconds` when that is not zero.
inline QString writeStandInAnalyzer(const QString &path, const char *verdictLine, int sleepSeconds = 0)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("#!/bin/sh\n");
    if (sleepSeconds > 0)
        f.write("sleep " + QByteArray::number(sleepSeconds) + "\n");
    f.write("echo '" + QByteArray(verdictLine) + "'\n");
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    return path;
}

// A program folder under dir for a run: the build's bridges (from its program folder built),
// a CDRip3.dll stand-in and the given analyzer. Returns the folder, ending with "/".
inline QString benchProgramFolder(const QString &dir, const QString &built,
                                  const QString &analyzerSource)
{
    const QString app = dir + QStringLiteral("/Kestrelmarch/");
    for (const char *item : {"Codecs/bridge-common.sh", "Codecs/APE/MAC.EXE", "Codecs/FLAC/FLAC.EXE",
                             "Codecs/SHN/Shortn32.EXE", "Codecs/SHN/shncheck", "Codecs/LPAC/lpac.exe"}) {
        const QString target = app + QString::fromLatin1(item);
        QDir().mkpath(target.section(u'/', 0, -2));
        QFile::copy(built + u'/' + QString::fromLatin1(item), target);
    }
    QFile(app + QStringLiteral("CDRip3.dll")).open(QIODevice::WriteOnly);
    QDir().mkpath(app + QStringLiteral("Codecs/Analyzer"));
    QFile::copy(analyzerSource, app + QStringLiteral("Codecs/Analyzer/auCDtect.exe"));
    return app;
}
