// The single-instance rule: in one process, and between real processes (a probe program
// and the program itself) started from the same or different folders.
#include "InstanceBlock.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Reads the process's output until `word` is a whole line, for at most `ms`.
bool waitForLine(QProcess &p, const QByteArray &word, int ms = 10000)
{
    // One deadline covers the whole call, however many other lines arrive in between.
    const QDeadlineTimer deadline(ms);
    QByteArray seen;
    while (!deadline.hasExpired()) {
        // Buffered lines are read before the state is checked, so the last words of a process that
        // has already ended still count. Lines before the match are used up, and a later call
        // cannot find them.
        while (p.canReadLine()) {
            if (p.readLine().trimmed() == word)
                return true;
        }
        if (p.state() == QProcess::NotRunning && !p.canReadLine())
            return false;
        // Short waits let the loop look at the deadline and the process state again.
        p.waitForReadyRead(100);
    }
    return false;
}

// Gives each test a temporary folder, one lock folder shared by its probes, and processes that do
// not outlive it.
class ProbeTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString locks() const { return dir.filePath(u"locks"_s); }

    // A copy of the probe in its own folder: another installation.
    QString copyProbe(const QString &folder)
    {
        // QFile::copy creates no folders, so the target's folder has to exist first.
        QDir().mkpath(dir.filePath(folder));
        const QString target = dir.filePath(folder + u"/instance_probe"_s);
        EXPECT_TRUE(QFile::copy(QStringLiteral(KM_INSTANCE_PROBE), target));
        QFile::setPermissions(target, QFile::permissions(QStringLiteral(KM_INSTANCE_PROBE)));
        return target;
    }

    // The default stay is longer than the ten-second waits in the tests, so a registered probe
    // does not quit by itself while a test waits for another one.
    void start(QProcess &p, const QString &program, int stayMs = 20000)
    {
        p.start(program, {locks(), QString::number(stayMs)});
        ASSERT_TRUE(p.waitForStarted(5000));
    }

    // A process that the test's end kills if it still runs.
    QProcess &process() { return *m_processes.emplace_back(std::make_unique<QProcess>()); }

    void TearDown() override
    {
        // Runs before the members are destroyed, so the processes are gone before the temporary
        // folder is removed.
        for (auto &p : m_processes) {
            p->kill();
            p->waitForFinished(5000);
        }
    }

private:
    // Held by pointer so that the references given out by process() stay valid when the vector
    // grows.
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

} // namespace

TEST(InstanceBlock, NameIsTheProgramPathWithoutSeparators)
{
    // Only the slashes go; the blank in the folder name stays.
    EXPECT_EQ(InstanceBlock::blockName(u"/opt/Kestrel March/kestrelmarch"_s),
              u"optKestrel Marchkestrelmarch"_s);
}

TEST(InstanceBlock, InOneProcessTheSecondIsRefusedAndTheFirstComesForward)
{
    QTemporaryDir dir;
    const QString program = u"/opt/km/kestrelmarch"_s;
    InstanceBlock first(program, dir.path());
    QSignalSpy forward(&first, &InstanceBlock::bringForwardRequested);
    EXPECT_FALSE(first.CheckPreviousInstance(1));
    EXPECT_TRUE(first.registered());

    {
        // The second instance is destroyed before the wait below, so its request must reach the
        // first one although the asker is gone.
        InstanceBlock second(program, dir.path());
        EXPECT_TRUE(second.CheckPreviousInstance(1));
        EXPECT_FALSE(second.registered());
    }
    EXPECT_TRUE(forward.wait(5000));

    // The registered process asking again brings its own window forward and stays.
    forward.clear();
    // True means "do not start another window", not "not registered": the lock stays with this
    // object. The signal comes within the call, so the count is checked without waiting.
    EXPECT_TRUE(first.CheckPreviousInstance(1));
    EXPECT_EQ(forward.count(), 1);
    EXPECT_TRUE(first.registered());

    // Another installation is not affected; after the release, a new start runs.
    InstanceBlock elsewhere(u"/home/u/km/kestrelmarch"_s, dir.path());
    // Same lock folder, different program path: the path alone keeps the two apart.
    EXPECT_FALSE(elsewhere.CheckPreviousInstance(1));
    // The first object is still alive here, so it is the explicit release that lets the next one
    // register.
    first.ReleaseInstance();
    InstanceBlock next(program, dir.path());
    EXPECT_FALSE(next.CheckPreviousInstance(1));
}

TEST(InstanceBlock, ALockThatCannotBeMadeIsAnError)
{
    QTemporaryDir dir;
    QFile plain(dir.filePath(u"plain"_s));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // A plain file stands where the parent folder should be, so the lock folder cannot be created,
    // whatever rights the test runs with.
    InstanceBlock block(u"/opt/km/kestrelmarch"_s, dir.filePath(u"plain/locks"_s));
    EXPECT_THROW(block.CheckPreviousInstance(1), InstanceError);
    EXPECT_FALSE(block.registered());
}

TEST_F(ProbeTest, SecondProcessOfTheSameProgramEndsAndTheFirstComesForward)
{
    const QString probe = copyProbe(u"a"_s);
    QProcess &first = process();
    start(first, probe);
    // Without this wait the second process could register first and the roles would be swapped.
    ASSERT_TRUE(waitForLine(first, "registered"));

    QProcess &second = process();
    start(second, probe);
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 0);
    // The complete output is compared, so the refused process must have printed nothing else.
    EXPECT_EQ(second.readAll().trimmed(), "refused");
    EXPECT_TRUE(waitForLine(first, "forward"));
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(ProbeTest, CopiesInTwoFoldersRunSideBySide)
{
    QProcess &a = process();
    QProcess &b = process();
    start(a, copyProbe(u"one"_s));
    // Both probes use the same lock folder; only their own folders differ.
    start(b, copyProbe(u"two"_s));
    EXPECT_TRUE(waitForLine(a, "registered"));
    EXPECT_TRUE(waitForLine(b, "registered"));
}

TEST_F(ProbeTest, AKilledInstanceNeverBlocksTheNextStart)
{
    const QString probe = copyProbe(u"a"_s);
    QProcess &first = process();
    start(first, probe);
    ASSERT_TRUE(waitForLine(first, "registered"));
    first.kill(); // SIGKILL: no release, the lock file stays behind
    ASSERT_TRUE(first.waitForFinished(5000));
    // Makes sure a leftover lock file is really there, or the next start would prove nothing.
    EXPECT_FALSE(QDir(locks()).entryList({u"*.lock"_s}, QDir::Files).isEmpty());

    QProcess &next = process();
    start(next, probe);
    EXPECT_TRUE(waitForLine(next, "registered"));
}

TEST_F(ProbeTest, StartsAtTheSameMomentRegisterExactlyOne)
{
    const QString probe = copyProbe(u"a"_s);
    std::vector<QProcess *> procs;
    for (int i = 0; i < 6; ++i) {
        procs.push_back(&process());
        // Started without the start() helper, which waits for each process and would spread the
        // starts out. The stay of 60 seconds outlasts the 20-second deadline, so the winner cannot
        // quit and let a late one register.
        procs.back()->start(probe, {locks(), u"60000"_s});
    }
    // The refused ones end by themselves; the one that registered stays until killed.
    int refused = 0;
    QProcess *winner = nullptr;
    const QDeadlineTimer deadline(20000);
    // Ends once all six have answered, for example five refused and one winner.
    while (refused + (winner ? 1 : 0) < 6 && !deadline.hasExpired()) {
        for (auto &p : procs) {
            p->waitForReadyRead(20);
            // The winner is not read any further, as it may print "forward" for each refused
            // start.
            if (p != winner && p->canReadLine()) {
                const QByteArray line = p->readLine().trimmed();
                if (line == "refused") {
                    ++refused;
                } else if (line == "registered") {
                    // exchange() returns the previous winner, so a second "registered" gives a
                    // non-null pointer and fails here.
                    EXPECT_EQ(std::exchange(winner, p), nullptr) << "two registered";
                }
            }
        }
    }
    EXPECT_EQ(refused, 5);
    ASSERT_NE(winner, nullptr);
    EXPECT_EQ(winner->state(), QProcess::Running);
}

TEST_F(ProbeTest, TheProgramItselfEndsAtOnceWhenAlreadyRunning)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_RUNTIME_DIR"_s, locks());
    // A settings file of its own keeps the run away from the user's settings.
    env.insert(u"KESTRELMARCH_REGISTRY"_s, dir.filePath(u"registry.ini"_s));
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    QDir().mkpath(locks());
    // The XDG specification requires the runtime folder to be accessible to its owner only.
    QFile::setPermissions(locks(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcess &first = process();
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(KM_PROGRAM), {});
    ASSERT_TRUE(first.waitForStarted(5000));
    // Registered once its lock stands.
    const QDeadlineTimer deadline(10000);
    // The program is not asked for a "registered" line as the probe is, so its socket file serves
    // as the sign. QDir lists sockets only with the System filter.
    while (QDir(locks()).entryList({u"*.sock"_s}, QDir::System).isEmpty() && !deadline.hasExpired())
        QThread::msleep(20);
    ASSERT_FALSE(deadline.hasExpired());

    QProcess &second = process();
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(KM_PROGRAM), {u"song.flac"_s});
    ASSERT_TRUE(second.waitForFinished(10000));
    // The exit code means something only after a normal exit, so this is checked as well.
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
}
