#pragma once
// Helpers shared by the engine's run tests: a program folder in a temporary folder with the
// real decoder bridges, small analyzer scripts, fixtures made with sox and flac, and a
// RunLogs that records its calls.

#include "CheckRun.h"
#include "RunLogs.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace testsupport {

inline void writeFile(const QString &path, const QByteArray &data, bool executable = false)
{
    QDir().mkpath(path.section(u'/', 0, -2));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(data);
    f.close();
    if (executable)
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                         QFileDevice::ExeOther);
}

// A "#!/bin/sh" script; body is the shell text after the first line.
inline void writeScript(const QString &path, const QByteArray &body)
{
    writeFile(path, "#!/bin/sh\n" + body, true);
}

// The process ids a script wrote into a file, one a line, once the file holds count of them
// (waiting at most msecs); fewer when it does not.
inline QList<qint64> pidsIn(const QString &path, int count, int msecs = 10000)
{
    QList<qint64> pids;
    for (int waited = 0; waited < msecs; waited += 20) {
        pids.clear();
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : f.readAll().split('\n')) {
                if (line.toLongLong() > 0)
                    pids << line.toLongLong();
            }
        }
        if (pids.size() >= count)
            break;
        QThread::msleep(20);
    }
    return pids;
}

// True once the process has ended (a zombie that no one reaps counts as ended), waiting at
// most msecs.
inline bool processEnds(qint64 pid, int msecs = 10000)
{
    for (int waited = 0;; waited += 20) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        const QByteArray text = stat.readAll();
        const qsizetype close = text.lastIndexOf(')');
        if (close >= 0 && text.mid(close + 2, 1) == "Z")
            return true;
        if (waited >= msecs)
            return false;
        QThread::msleep(20);
    }
}

// Runs a tool of the test fixtures (sox, flac, ...) and fails the test when it fails.
inline void runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    ASSERT_TRUE(p.waitForFinished(60000)) << program.toStdString();
    ASSERT_EQ(p.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(p.exitCode(), 0) << program.toStdString() << ": "
                               << p.readAllStandardError().toStdString();
}

inline bool haveTool(const QString &program)
{
    QProcess p;
    p.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("command -v ") + program});
    return p.waitForFinished(10000) && p.exitCode() == 0;
}

// A short 16-bit stereo WAV of pink noise.
inline void makeWav(const QString &path, double seconds = 1.0, int bits = 16)
{
    QDir().mkpath(path.section(u'/', 0, -2));
    runTool(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                    QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"),
                                    QString::number(bits), path, QStringLiteral("synth"),
                                    QString::number(seconds), QStringLiteral("pinknoise")});
}

inline void makeFlac(const QString &wav, const QString &flac)
{
    runTool(QStringLiteral("flac"), {QStringLiteral("-s"), QStringLiteral("-f"),
                                     QStringLiteral("-o"), flac, wav});
}

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The bytes of a WAV file's "data" chunk (empty when there is none).
inline QByteArray wavData(const QString &path, int *bits = nullptr, int *channels = nullptr)
{
    const QByteArray all = readAll(path);
    if (all.size() < 12 || !all.startsWith("RIFF") || all.mid(8, 4) != "WAVE")
        return {};
    qsizetype pos = 12;
    while (pos + 8 <= all.size()) {
        const QByteArray id = all.mid(pos, 4);
        const quint32 size = quint32(quint8(all[pos + 4])) | quint32(quint8(all[pos + 5])) << 8 |
                             quint32(quint8(all[pos + 6])) << 16 |
                             quint32(quint8(all[pos + 7])) << 24;
        if (id == "fmt ") {
            if (channels)
                *channels = quint8(all[pos + 10]);
            if (bits)
                *bits = quint8(all[pos + 22]);
        } else if (id == "data") {
            return all.mid(pos + 8, size);
        }
        pos += 8 + size + (size & 1);
    }
    return {};
}

// A program folder with the build's real decoder bridges and the given analyzer script body
// (empty: no analyzer). CDRip3.dll is an empty stand-in file unless the build made one.
inline QString makeProgramFolder(const QString &dir, const QByteArray &analyzerBody)
{
    const QString built = QStringLiteral(KM_TEST_APPDIR);
    const QString app = dir + QStringLiteral("/Kestrelmarch/");
    for (const char *item : {"Codecs/bridge-common.sh", "Codecs/APE/MAC.EXE", "Codecs/FLAC/FLAC.EXE",
                             "Codecs/SHN/Shortn32.EXE", "Codecs/SHN/shncheck", "Codecs/LPAC/lpac.exe"}) {
        const QString name = QString::fromLatin1(item);
        QDir().mkpath((app + name).section(u'/', 0, -2));
        QFile::copy(built + u'/' + name, app + name);
    }
    if (QFile::exists(built + QStringLiteral("/CDRip3.dll")))
        QFile::copy(built + QStringLiteral("/CDRip3.dll"), app + QStringLiteral("CDRip3.dll"));
    else
        writeFile(app + QStringLiteral("CDRip3.dll"), QByteArray());
    if (!analyzerBody.isEmpty())
        writeScript(app + QStringLiteral("Codecs/Analyzer/auCDtect.exe"), analyzerBody);
    return app;
}

// The window as far as these runs need it: the event log, and a hook at each wait.
class EventLogHost : public NullRunHost
{
public:
    QStringList events;
    int waits = 0;
    std::function<void(int)> onWait;

    void LogEvent(const QString &text) override { events << text; }
    void clearEventLog() override { events.clear(); }
    void setWaitingActive(bool active) override
    {
        if (active && onWait)
            onWait(++waits);
    }
};

// Records every RunLogs call as one text line.
class RecordingLogs : public RunLogs
{
public:
    QStringList calls;
    bool openOk = true;
    QString pendingError;

    bool openResultsLog() override
    {
        calls << QStringLiteral("open");
        return openOk;
    }
    void runStarted(const QDateTime &, int fileCount) override
    {
        calls << QStringLiteral("started %1").arg(fileCount);
    }
    QStringList folderChanged(const QString &folder, bool known) override
    {
        calls << QStringLiteral("folder %1%2").arg(folder, known ? QStringLiteral(" known") : QString());
        return {};
    }
    void entryStarted(int position, const QString &path) override
    {
        calls << QStringLiteral("entry %1 %2").arg(position).arg(path);
    }
    void trackStarted(int position, int track, const QString &drive) override
    {
        calls << QStringLiteral("track %1 %2 %3").arg(position).arg(track).arg(drive);
    }
    void trackRipped(int code, const QString &) override { calls << QStringLiteral("ripped %1").arg(code); }
    void programFailed(const QString &text) override { calls << QStringLiteral("failed ") + text; }
    void extracted() override { calls << QStringLiteral("extracted"); }
    void extractionFailed(const QString &name, int n) override
    {
        calls << QStringLiteral("extraction failed %1 %2").arg(name).arg(n);
    }
    void verdict(const QString &text, const QString &name, const QString &word, int pct,
                 int n) override
    {
        calls << QStringLiteral("verdict %1 %2 %3 %4 | %5").arg(name, word).arg(pct).arg(n).arg(text);
    }
    void wavEntryEnded() override { calls << QStringLiteral("wav ended"); }
    void tempDeleted() override { calls << QStringLiteral("temp deleted"); }
    void tempNotDeleted() override { calls << QStringLiteral("temp not deleted"); }
    void folderEnded(const QString &folder, const QString &album, const QString &summary) override
    {
        calls << QStringLiteral("folder ended %1 [%2] %3")
                     .arg(folder, album, QString(summary).replace(u'\r', u';'));
    }
    void aborted() override { calls << QStringLiteral("aborted"); }
    void finished(const QDateTime &, const QDateTime &) override { calls << QStringLiteral("finished"); }
    QString takeError() override { return std::exchange(pendingError, QString()); }
};

} // namespace testsupport
