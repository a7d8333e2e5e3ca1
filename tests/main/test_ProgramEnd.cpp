// The program itself, ended by a signal during a decode: nothing it started goes on, and a
// signal that asks it to end ends it as a confirmed close does.
#include "../engine/EngineTestSupport.h"

#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace testsupport;

namespace {

// A program folder with a copy of the program, the real FLAC bridge over a flac that never
// ends (it makes its output file and notes its parent, the bridge, and itself in "pids"),
// and the environment to start it in.
struct ProgramCopy
{
    QTemporaryDir dir;
    QString app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();

    ProgramCopy()
    {
        app = makeProgramFolder(dir.path(), "echo 'This track looks like CDDA with probability 97%'\n");
        QFile::copy(QStringLiteral(KM_PROGRAM), app + u"kestrelmarch"_s);
        QFile::setPermissions(app + u"kestrelmarch"_s, QFile::ReadOwner | QFile::ExeOwner);
        writeScript(dir.filePath(u"bin/flac"_s),
                    "for a; do case $a in --output-name=*) : > \"${a#--output-name=}\" ;; esac; done\n"
                    "echo $PPID >> \"$KM_PIDS\"\necho $$ >> \"$KM_PIDS\"\nexec sleep 600\n");
        QDir().mkpath(dir.filePath(u"run"_s));
        QFile::setPermissions(dir.filePath(u"run"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(u"PATH"_s, dir.filePath(u"bin"_s) + u':' + env.value(u"PATH"_s));
        env.insert(u"KM_PIDS"_s, pids());
        env.insert(u"XDG_RUNTIME_DIR"_s, dir.filePath(u"run"_s));
        env.insert(u"KESTRELMARCH_REGISTRY"_s, dir.filePath(u"registry.ini"_s));
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    }
    QString pids() const { return dir.filePath(u"pids"_s); }
    QString music(const QString &name) const { return dir.filePath(u"music/"_s + name); }

    bool start(QProcess &program, const QString &argument)
    {
        program.setProcessEnvironment(env);
        program.start(app + u"kestrelmarch"_s, {argument});
        return program.waitForStarted(5000);
    }
    // Sends the signal and waits for the end; a program that does not end is killed.
    static bool endsOn(QProcess &program, int signal)
    {
        ::kill(pid_t(program.processId()), signal);
        const bool ended = program.waitForFinished(30000);
        if (!ended)
            program.kill();
        return ended;
    }
};

} // namespace

TEST(ProgramEnd, NothingItStartedOutlivesTheProgram)
{
    const struct
    {
        int signal;
        bool orderly; // the program's own end: abort, finish lines, temp.wav deleted
    } cases[] = {{SIGKILL, false}, {SIGTERM, true}, {SIGHUP, true}, {SIGINT, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.signal);
        ProgramCopy copy;
        ASSERT_TRUE(copy.dir.isValid());
        const QString &app = copy.app;
        writeFile(copy.music(u"a.flac"_s), "x");
        QProcess program;
        ASSERT_TRUE(copy.start(program, copy.music(u"a.flac"_s)));

        const QList<qint64> pids = pidsIn(copy.pids(), 2, 30000);
        if (pids.size() < 2)
            program.kill();
        ASSERT_EQ(pids.size(), 2) << program.readAllStandardError().constData();
        ASSERT_TRUE(ProgramCopy::endsOn(program, c.signal));
        for (qint64 pid : pids) {
            const bool gone = processEnds(pid);
            if (!gone)
                ::kill(pid_t(pid), SIGKILL);
            EXPECT_TRUE(gone) << pid;
        }
        if (c.orderly) {
            EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
            const QByteArray results = readAll(app + u"results.log"_s);
            EXPECT_TRUE(results.contains("Process aborted by user!")) << results.constData();
            EXPECT_TRUE(results.contains("Finished at: ")) << results.constData();
            EXPECT_FALSE(QFile::exists(app + u"temp.wav"_s));
        }
        // The bridge's side file went with it: the bridge itself ended in order.
        const QStringList left = QDir(app).entryList({u"temp.wav*"_s}, QDir::Files | QDir::Hidden);
        EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
    }
}

TEST(ProgramEnd, AFifoNamedLikeAudioOnTheCommandLineIsAnExtractionError)
{
    ProgramCopy copy;
    ASSERT_TRUE(copy.dir.isValid());
    QDir().mkpath(copy.music(QString()));
    ASSERT_EQ(::mkfifo(QFile::encodeName(copy.music(u"pipe.flac"_s)).constData(), 0600), 0);
    QProcess program;
    ASSERT_TRUE(copy.start(program, copy.music(u"pipe.flac"_s)));
    const QString results = copy.app + u"results.log"_s;
    bool finished = false;
    for (int waited = 0; waited < 30000 && !finished; waited += 50) {
        finished = readAll(results).contains("Finished at: ");
        QThread::msleep(50);
    }
    // Without a run the signal closes the window and ends the program.
    EXPECT_TRUE(ProgramCopy::endsOn(program, SIGTERM));
    ASSERT_TRUE(finished) << readAll(results).constData();
    EXPECT_TRUE(readAll(results).contains("  Error while extracting!")) << readAll(results).constData();
    EXPECT_FALSE(QFile::exists(copy.pids())) << "no decoder was started";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
}
