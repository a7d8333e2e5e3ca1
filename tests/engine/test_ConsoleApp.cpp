// The console program runner: line splitting, the program search and executable test, the
// runner on real child processes, the worker threads and the run's wait.
#include "APEThread.h"
#include "ConsoleApp.h"
#include "ConsoleProcess.h"
#include "EngineTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <string_view>
#include <sys/resource.h>

using namespace testsupport;

namespace {

QStringList split(const QByteArray &bytes, int chunk)
{
    QStringList out;
    ConsoleLineSplitter s(out);
    for (qsizetype i = 0; i < bytes.size(); i += chunk)
        s.feed(bytes.constData() + i, qMin<qsizetype>(chunk, bytes.size() - i));
    s.finish();
    return out;
}

QStringList L(std::initializer_list<const char *> lines)
{
    QStringList out;
    for (const char *l : lines)
        out << QString::fromUtf8(l);
    return out;
}

} // namespace

TEST(ConsoleLineSplitter, OutputStreams)
{
    const QByteArray longLine(300, 'x');
    const struct
    {
        const char *name;
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"CR LF, last line without end", "one\r\ntwo\r\nthree", L({"one", "two", "three"})},
        {"bare CR rewrites in place", "10%\r20%\r\nword", L({"20%", "word"})},
        {"LF only ends lines", "a\nb\n", L({"a", "b"})},
        {"empty lines kept", "a\n\nb\r\n\r\nc", L({"a", "", "b", "", "c"})},
        {"NUL cuts the line", QByteArray("ab\0cd\r\nef", 9), L({"ab", "ef"})},
        {"long line kept whole", longLine + "\r\nend", QStringList{QString::fromLatin1(longLine), QStringLiteral("end")}},
        {"long line without end", longLine + longLine, QStringList{QString::fromLatin1(longLine + longLine)}},
        {"ends with bare CR", "50%\r", L({"50%"})},
        {"no output", "", QStringList()},
        {"UTF-8 text", "Zo\xc3\xab\n", QStringList{QStringLiteral("Zoë")}},
    };
    for (const auto &c : cases) {
        // Whole, byte by byte and in odd chunks: no state may be lost between reads.
        for (int chunk : {1 << 20, 1, 7, 257})
            EXPECT_EQ(split(c.bytes, chunk), c.lines) << c.name << ", chunk " << chunk;
    }
}

TEST(ConsoleLineSplitter, MemoryStaysBounded)
{
    // A line of 3 MiB is kept up to the limit, and endless output keeps the last lines only.
    QStringList out = split(QByteArray(3 << 20, 'y') + "\nlast", 4096);
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(out[0].size(), ConsoleLineSplitter::MaxLineBytes);
    EXPECT_EQ(out[1], u"last");

    QByteArray many;
    for (int i = 0; i < 3 * ConsoleLineSplitter::MaxLines; ++i)
        many += "line " + QByteArray::number(i) + "\n";
    out = split(many, 257);
    EXPECT_LE(out.size(), ConsoleLineSplitter::MaxLines);
    EXPECT_EQ(out.last(), QStringLiteral("line %1").arg(3 * ConsoleLineSplitter::MaxLines - 1));
}

TEST(ConsoleLineSplitter, LargeReadsKeepTheSameLines)
{
    // Large reads skip lines that the ring would push out anyway; whatever the read size,
    // the kept lines must be those of a byte-by-byte split.
    QByteArray mixed;
    for (int i = 0; i < 5 * ConsoleLineSplitter::MaxLines; ++i) {
        switch (i % 5) {
        case 0: mixed += "p " + QByteArray::number(i) + "%\rq " + QByteArray::number(i) + "%\r\n"; break;
        case 1: mixed += QByteArray(300 + i % 7, 'L') + "\n"; break;
        case 2: mixed += QByteArray("nul\0tail ", 9) + QByteArray::number(i) + "\r\n"; break;
        case 3: mixed += "\n"; break;
        default: mixed += "plain " + QByteArray::number(i) + "\n";
        }
    }
    mixed += "last without end";
    const QStringList reference = split(mixed, 1);
    ASSERT_EQ(reference.size(), ConsoleLineSplitter::MaxLines);
    EXPECT_EQ(reference.last(), u"last without end");
    for (int chunk : {int(mixed.size()), 1 << 20, 65536, 4099})
        EXPECT_EQ(split(mixed, chunk), reference) << "chunk " << chunk;
}

class ProgramFiles : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }

    static QString errorOf(const std::function<void()> &f)
    {
        try {
            f();
        } catch (const ConsoleAppError &e) {
            return e.message();
        }
        return QStringLiteral("(no error)");
    }
};

// Little-endian helpers for the Windows image headers made below.
static void put16(QByteArray &b, int at, int v)
{
    b[at] = char(v & 0xff);
    b[at + 1] = char((v >> 8) & 0xff);
}

static QByteArray image(const char *sig, int flags = 0x0002, int subsystem = 3, int target = 2)
{
    QByteArray b(64 + 4 + 20 + 224, '\0');
    b[0] = 'M';
    b[1] = 'Z';
    put16(b, 60, 64);
    b[64] = sig[0];
    b[65] = sig[1];
    b[64 + 54] = char(target);
    put16(b, 68 + 18, flags);
    put16(b, 88 + 68, subsystem);
    return b;
}

TEST_F(ProgramFiles, ReadExeKindTable)
{
    QByteArray pastEnd = image("PE");
    put16(pastEnd, 60, 30000);
    const struct
    {
        QByteArray bytes;
        int kind, subsystem;
        const char *error;
    } cases[] = {
        {image("PE"), 0, 3, nullptr},
        {image("PE", 0x0002, 2), 0, 2, nullptr},
        {image("PE", 0x2002), 7, 0, nullptr},
        {image("PE", 0x0000), 0, 0, "File is not executable"},
        {image("NE", 0, 0, 1), 8, 0, nullptr},
        {image("NE", 0, 0, 2), 2, 0, nullptr},
        {image("NE", 0, 0, 4), 5, 0, nullptr},
        {image("LE"), 6, 0, nullptr},
        {image("XX"), 1, 0, nullptr},
        {pastEnd, 1, 0, nullptr},
        {"#!/bin/sh\n", 0, 0, "Dos signature not present"},
    };
    for (const auto &c : cases) {
        writeFile(path("img.exe"), c.bytes);
        if (c.error) {
            EXPECT_EQ(errorOf([&] { ReadExeKind(path("img.exe")); }), QString::fromLatin1(c.error));
            continue;
        }
        const ExeKind k = ReadExeKind(path("img.exe"));
        EXPECT_EQ(k.kind, c.kind);
        EXPECT_EQ(k.subsystem, c.subsystem);
    }
}

TEST_F(ProgramFiles, SearchAndExecutableTest)
{
    QFile::copy(QStringLiteral("/bin/true"), path("elf.exe"));
    writeScript(path("script.exe"), "exit 0\n");
    writeFile(path("noexec.exe"), "#!/bin/sh\n");
    writeFile(path("console.exe"), image("PE"), true);
    writeFile(path("short.exe"), "MZ", true);
    writeFile(path("text.exe"), "plain text\n", true);
    writeScript(path("tool.EXE"), "exit 0\n");
    writeScript(path("run.bat"), "exit 0\n");
    writeScript(path("run.sh"), "exit 0\n");

    EXPECT_EQ(findConsoleProgram(path("elf.exe")), path("elf.exe"));
    EXPECT_NO_THROW(testConsoleProgram(path("elf.exe")));
    EXPECT_NO_THROW(testConsoleProgram(path("script.exe")));
    // A name without extension finds the ".EXE" file.
    EXPECT_EQ(findConsoleProgram(path("tool")), path("tool.EXE"));

    const struct
    {
        QString program;
        QString error;
    } refused[] = {
        {path("missing.exe"), QStringLiteral("Could not find file ") + path("missing.exe")},
        {path("run.sh"), path("run.sh") + QStringLiteral(" has invalid file extension")},
        {path("run.bat"), QStringLiteral("Executable image is not a supported type")},
        {path("noexec.exe"), QStringLiteral("File is not executable")},
        {path("console.exe"), QStringLiteral("Executable image is not a supported type")},
        {path("text.exe"), QStringLiteral("Dos signature not present")},
    };
    for (const auto &r : refused) {
        EXPECT_EQ(errorOf([&] { testConsoleProgram(findConsoleProgram(r.program)); }), r.error)
            << r.program.toStdString();
    }
    EXPECT_TRUE(errorOf([&] { testConsoleProgram(path("short.exe")); }).startsWith(u"Cannot read file"));

    // A bare name goes through PATH.
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(dir.path()));
    EXPECT_EQ(findConsoleProgram(QStringLiteral("script.exe")), path("script.exe"));
    qputenv("PATH", oldPath);
}

TEST_F(ProgramFiles, RunnerCollectsStandardOutputOnly)
{
    // stdout is collected, stderr discarded, stdin is empty, the arguments arrive as a list.
    writeScript(path("prog.exe"),
                "echo to-stderr >&2\n"
                "if read line; then echo stdin:$line; else echo stdin-empty; fi\n"
                "for a in \"$@\"; do printf '[%s]\\r\\n' \"$a\"; done\n"
                "exit 7\n");
    QStringList out;
    const quint32 code = RunConsoleApp(path("prog.exe"),
                                       {QStringLiteral("a b"), QStringLiteral("\"q\""),
                                        QStringLiteral("-x"), QStringLiteral("$(id)"), QString()},
                                       out);
    EXPECT_EQ(code, 7u);
    EXPECT_EQ(out, L({"stdin-empty", "[a b]", "[\"q\"]", "[-x]", "[$(id)]", "[]"}));

    EXPECT_THROW(RunConsoleApp(path("nothing.exe"), {}, out), ConsoleAppError);
}

TEST_F(ProgramFiles, ProgramStillRunningGives259AndIsReapedLater)
{
    // The output ends at once but the program goes on for longer than the 5000 ms wait.
    writeScript(path("linger.exe"), "echo bye\nexec >&-\nexec sleep 6\n");
    qint64 pid = -1;
    QStringList out;
    QElapsedTimer t;
    t.start();
    const quint32 code = RunConsoleApp(path("linger.exe"), {}, out,
                                       [&](const std::shared_ptr<ConsoleProcess> &p) { pid = p->pid(); });
    EXPECT_EQ(code, ConsoleProcess::StillActive);
    EXPECT_GE(t.elapsed(), 4900);
    EXPECT_EQ(out, QStringList{QStringLiteral("bye")});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid))); // still running
    // Once it ends it is collected: no zombie stays behind.
    QElapsedTimer gone;
    gone.start();
    while (QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)) && gone.elapsed() < 5000)
        QThread::msleep(50);
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)));
}

TEST_F(ProgramFiles, WhatAProgramLeavesBehindCannotOutliveItOrHoldItsOutput)
{
    // A child left in the program's group, holding its output, ends with the program.
    writeScript(path("left.exe"), "sleep 30 &\necho $!\n");
    // One that left the group (a session of its own) cannot hold the reading for longer
    // than the drain time.
    writeScript(path("escaped.exe"), "setsid sleep 30 &\necho $!\n");
    for (const char *program : {"left.exe", "escaped.exe"}) {
        QStringList out;
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(RunConsoleApp(path(program), {}, out), 0u) << program;
        EXPECT_LT(t.elapsed(), ConsoleProcess::DrainMs + 5000) << program;
        ASSERT_EQ(out.size(), 1) << program;
        const qint64 pid = out[0].toLongLong();
        ASSERT_GT(pid, 0);
        if (program == std::string_view("left.exe"))
            EXPECT_TRUE(processEnds(pid, 5000));
        else
            ::kill(pid_t(pid), SIGKILL);
    }
}

TEST(ConsoleProcess, NiceValuesOfThePriorityOption)
{
    const int expected[] = {0, 19, 10, 5, 0, -5, -10, -20, 0};
    for (int p = 0; p <= 8; ++p)
        EXPECT_EQ(ConsoleProcess::niceValueFor(p), expected[p]) << p;
}

class RunWait : public ProgramFiles
{
};

TEST_F(RunWait, WorkerPriorityIsInheritedByTheProgram)
{
    writeScript(path("nice.exe"), "cut -d' ' -f19 /proc/$$/stat\n");
    const int own = getpriority(PRIO_PROCESS, 0);
    ProgramWait wait;
    for (int option : {1, 2, 0, 8}) {
        wait.ConsoleOutput().clear();
        wait.run(path("nice.exe"), {}, quint8(option));
        const int expected = option >= 1 && option <= 7 ? ConsoleProcess::niceValueFor(option) : own;
        EXPECT_EQ(wait.ConsoleOutput(), QStringList{QString::number(expected)}) << option;
    }
}

TEST_F(RunWait, HandlesEventsWithoutSpinningAndEndsWithTheWorker)
{
    writeScript(path("slow.exe"), "sleep 1\necho done\n");
    ProgramWait wait;
    int waits = 0;
    wait.onWait = [&](bool on) { waits += on ? 1 : 10; };
    bool timerFired = false;
    QTimer::singleShot(100, qApp, [&] { timerFired = true; });

    rusage before{}, after{};
    getrusage(RUSAGE_THREAD, &before);
    QElapsedTimer t;
    t.start();
    wait.run(path("slow.exe"), {}, 4);
    getrusage(RUSAGE_THREAD, &after);
    const double cpu = (after.ru_utime.tv_sec - before.ru_utime.tv_sec) +
                       (after.ru_stime.tv_sec - before.ru_stime.tv_sec) +
                       (after.ru_utime.tv_usec - before.ru_utime.tv_usec) / 1e6 +
                       (after.ru_stime.tv_usec - before.ru_stime.tv_usec) / 1e6;

    EXPECT_TRUE(timerFired); // window messages are handled during the wait
    EXPECT_GE(t.elapsed(), 900);
    EXPECT_LT(cpu, 0.1 * t.elapsed() / 1000.0); // the main thread sleeps while it waits
    EXPECT_EQ(waits, 11);
    EXPECT_EQ(wait.ConsoleOutput(), QStringList{QStringLiteral("done")});
    EXPECT_TRUE(wait.startError().isEmpty());
}

TEST_F(RunWait, FailedStartEndsTheWaitWithTheRunnersText)
{
    ProgramWait wait;
    QElapsedTimer t;
    t.start();
    wait.run(path("absent.exe"), {}, 4);
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_EQ(wait.startError(), QStringLiteral("Could not find file ") + path("absent.exe"));
    EXPECT_TRUE(wait.ConsoleOutput().isEmpty());
}

TEST_F(RunWait, TerminateEndsExactlyTheRunningProgram)
{
    writeScript(path("hang.exe"), "echo started\nexec sleep 60\n");
    // Another process of the same program, not started by the wait, must survive.
    QProcess other;
    other.start(path("hang.exe"), {});
    ASSERT_TRUE(other.waitForStarted());

    ProgramWait wait;
    bool terminated = false;
    QTimer::singleShot(300, qApp, [&] { terminated = wait.terminateProgram(500); });
    QElapsedTimer t;
    t.start();
    wait.run(path("hang.exe"), {}, 4);
    EXPECT_TRUE(terminated);
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_FALSE(wait.terminateProgram()); // nothing runs any more

    // An abort that comes before the program has even started still ends it.
    wait.onWait = [&](bool on) {
        if (on)
            wait.terminateProgram(500);
    };
    t.restart();
    wait.run(path("hang.exe"), {}, 4);
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_EQ(other.state(), QProcess::Running);
    other.kill();
    other.waitForFinished();
}

TEST_F(RunWait, TermIgnoredMeansKillAfterTheGrace)
{
    // A program that ignores SIGTERM is killed once the grace has passed.
    writeScript(path("stubborn2.exe"), "exec perl -e '$SIG{TERM}=\"IGNORE\"; $|=1; print \"up\\n\"; sleep 60'\n");
    ProgramWait wait;
    QTimer::singleShot(300, qApp, [&] { wait.terminateProgram(300); });
    QElapsedTimer t;
    t.start();
    wait.run(path("stubborn2.exe"), {}, 4);
    EXPECT_LT(t.elapsed(), 4000);
    EXPECT_EQ(wait.ConsoleOutput(), QStringList{QStringLiteral("up")});
}
