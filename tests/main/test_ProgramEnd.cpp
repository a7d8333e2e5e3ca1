// The program itself, ended by a signal during a decode: nothing it started goes on, and a
// signal that asks it to end ends it as a confirmed close does.
#include "../engine/EngineTestSupport.h"

#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

using namespace Qt::StringLiterals;
using namespace testsupport;

TEST(ProgramEnd, NothingItStartedOutlivesTheProgram)
{
    const struct
    {
        int signal;
        bool orderly; // the program's own end: abort, finish lines, temp.wav deleted
    } cases[] = {{SIGKILL, false}, {SIGTERM, true}, {SIGHUP, true}, {SIGINT, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.signal);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString app = makeProgramFolder(
            dir.path(), "echo 'This track looks like CDDA with probability 97%'\n");
        ASSERT_TRUE(QFile::copy(QStringLiteral(KM_PROGRAM), app + u"kestrelmarch"_s));
        QFile::setPermissions(app + u"kestrelmarch"_s, QFile::ReadOwner | QFile::ExeOwner);
        // The real FLAC bridge over a flac that never ends; it notes its parent (the bridge)
        // and itself.
        writeScript(dir.filePath(u"bin/flac"_s),
                    "echo $PPID >> \"$KM_PIDS\"\necho $$ >> \"$KM_PIDS\"\nexec sleep 600\n");
        writeFile(dir.filePath(u"music/a.flac"_s), "x");
        QDir().mkpath(dir.filePath(u"run"_s));
        QFile::setPermissions(dir.filePath(u"run"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"PATH"_s, dir.filePath(u"bin"_s) + u':' + env.value(u"PATH"_s));
        env.insert(u"KM_PIDS"_s, dir.filePath(u"pids"_s));
        env.insert(u"XDG_RUNTIME_DIR"_s, dir.filePath(u"run"_s));
        env.insert(u"KESTRELMARCH_REGISTRY"_s, dir.filePath(u"registry.ini"_s));
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(app + u"kestrelmarch"_s, {dir.filePath(u"music/a.flac"_s)});
        ASSERT_TRUE(program.waitForStarted(5000));

        const QList<qint64> pids = pidsIn(dir.filePath(u"pids"_s), 2, 30000);
        if (pids.size() < 2)
            program.kill();
        ASSERT_EQ(pids.size(), 2) << program.readAllStandardError().constData();
        ::kill(pid_t(program.processId()), c.signal);
        const bool ended = program.waitForFinished(30000);
        if (!ended)
            program.kill();
        ASSERT_TRUE(ended);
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
        // The bridge's side file went with it.
        EXPECT_TRUE(QDir(app).entryList({u"temp.wav*"_s}, QDir::Files | QDir::Hidden).isEmpty());
    }
}
