// Logs written by a real check run and verified again: real decoder bridges, the real
// analyzer or a script printing chosen verdicts, files made with sox and flac.
#include "CheckRun.h"
#include "EngineTestSupport.h"
#include "LogTestSupport.h"
#include "LocalPath.h"
#include "LogVerify.h"
#include "MessageList.h"
#include "Options.h"
#include "Queue.h"
#include "QueueRules.h"
#include "ResultsList.h"
#include "RunLogWriter.h"
#include "VolumeInfo.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <sys/resource.h>

using namespace testsupport;

namespace {

// Verdicts in turn: the second analysis of the program folder's life is MPEG 80%, every
// other one CDDA 97%.
const QByteArray SecondIsMpeg =
    "d=$(dirname \"$0\"); n=$(cat \"$d/count\" 2>/dev/null || echo 0); n=$((n+1)); echo $n > \"$d/count\"\n"
    "case $n in\n"
    "  2) echo 'This track looks like MPEG with probability 80%' ;;\n"
    "  *) echo 'This track looks like CDDA with probability 97%' ;;\n"
    "esac\n";

// Drives real check runs inside a temporary folder: songs are made below music/, the program
// folder holds the analyzer, and the event host collects the messages of the run. A test makes its
// files, queues entries, presses START and then reads the logs back from disk.
class LogRoundTrip : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so no test works with an invalid
    // temporary folder. Folder logs are switched on because the tests look for one beside the
    // songs.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        options.OpIndivLogFile = true;
        useAnalyzer(SecondIsMpeg);
    }

    // Builds the program folder first, because the log writer and the run are both given its path.
    // The log writer comes next, since the run is constructed with *logs. Calling this again
    // replaces both objects, so a test has to do that before it starts a run.
    void useAnalyzer(const QByteArray &script)
    {
        app = makeProgramFolder(dir.path(), script);
        logs = std::make_unique<RunLogWriter>(
            messages, options, app, [] { return logtest::englishHeader(); },
            [](const QString &folder) { return VolumeInfo::of(folder).driveType; },
            [](const QString &folder) { return ShortenPath(folder, 1, true); });
        run = std::make_unique<CheckRun>(host, options, queue, messages, *logs, app,
                                         QStringLiteral("2.0 test"));
        run->setKillGrace(300);
    }

    QString music(const QString &relative) const { return dir.filePath(QStringLiteral("music/") + relative); }
    // Creates the parent folder before the file: section(u'/', 0, -2) drops the last path part, so
    // ".../music/Album/01 first.wav" gives ".../music/Album".
    void wav(const QString &relative, double seconds = 0.2)
    {
        QDir().mkpath(music(relative).section(u'/', 0, -2));
        makeWav(music(relative), seconds);
    }
    void flac(const QString &relative, double seconds = 0.2)
    {
        // The source WAV lies beside music/, not in it, so a queued folder never picks it up as
        // another song. Each call writes it anew under the same name.
        const QString src = dir.filePath(QStringLiteral("src.wav"));
        makeWav(src, seconds);
        QDir().mkpath(music(relative).section(u'/', 0, -2));
        makeFlac(src, music(relative));
    }
    void enqueue(const QString &entry) { queue.append(entryDisplayText(entry), entry); }
    // The folder has to end in "/", because the log's name is appended directly: "Album/" gives
    // ".../music/Album/kestrelmarch.log".
    QString logOf(const QString &folder) const { return music(folder) + QStringLiteral("kestrelmarch.log"); }

    // Members are destroyed in reverse order: the run goes before the log writer it uses, both go
    // before the queue, options and messages, and the temporary folder is removed last. Keep that
    // order when adding a member.
    QTemporaryDir dir;
    // Ends in a separator, since the tests append "results.log" and "Codecs/..." to it directly.
    QString app;
    MessageList messages;
    Options options;
    Queue queue;
    EventLogHost host;
    std::unique_ptr<RunLogWriter> logs;
    std::unique_ptr<CheckRun> run;
};

} // namespace

TEST_F(LogRoundTrip, FolderWithThreeResultsVerifiesAndATamperedCopyDoesNot)
{
    wav(QStringLiteral("Album/01 first.wav"));
    flac(QStringLiteral("Album/02 second.flac"));
    logtest::writeAll(music(QStringLiteral("Album/03 broken.flac")), "not audio at all");
    enqueue(music(QStringLiteral("Album/")));
    // StartBtnClick returns when the whole run is over, so the logs can be read on the next lines.
    run->StartBtnClick();

    const QByteArray log = logtest::readAll(logOf(QStringLiteral("Album/")));
    // The broken file gets its ERROR line but stays out of the summary. An MPEG verdict counts as
    // its complement: CDDA 97% gives 97, MPEG 80% gives 20, and (97 + 20) / 2 is 58.50.
    EXPECT_TRUE(log.startsWith(logtest::englishHeaderBytes() + "\r\nPath: .../Album\r\n\r\n"
                               "1 -=- 01 first.wav -=- CDDA (97%)\r\n"
                               "2 -=- 02 second.flac -=- MPEG (80%)\r\n"
                               "3 -=- 03 broken.flac -=- ERROR\r\n"
                               "\r\nSummary 58.50% CDDA\r\n\r\n"))
        << log.constData();
    EXPECT_EQ(verifyLogFile(logOf(QStringLiteral("Album/"))), LogCheck::Valid);
    logtest::writeAll(logOf(QStringLiteral("Album/")), logtest::replaced(log, "(97%)", "(98%)"));
    EXPECT_EQ(verifyLogFile(logOf(QStringLiteral("Album/"))), LogCheck::Invalid);

    // The next run over the same folder replaces its log, and results.log grows.
    enqueue(music(QStringLiteral("Album/01 first.wav")));
    run->StartBtnClick();
    EXPECT_EQ(verifyLogFile(logOf(QStringLiteral("Album/"))), LogCheck::Valid);
    const QByteArray results = logtest::readAll(app + QStringLiteral("results.log"));
    EXPECT_TRUE(results.startsWith(logtest::englishHeaderBytes().left(logtest::englishHeaderBytes().indexOf("-==="))));
    // Two runs leave one divider between them and two closing lines, so the second run was
    // appended to results.log instead of replacing it.
    EXPECT_EQ(results.count("\r\n" + QByteArray(59, '-') + "\r\n"), 1);
    EXPECT_EQ(results.count("Finished at: "), 2);
}

TEST_F(LogRoundTrip, ControlCharactersInNamesKeepEveryEntryOnOneLine)
{
    // Names that Linux allows: a line break that would forge a result line, a tab, a DEL.
    const QString folder = QStringLiteral("Live\nSet/");
    const QString forged = QStringLiteral("evil\r\n2 -=- fake.wav -=- CDDA (100%).wav");
    wav(folder + forged);
    flac(folder + QStringLiteral("tab\tand\x7f.flac"));
    enqueue(music(folder));
    run->StartBtnClick();

    // Both were decoded and analysed under their real names: the names on disk and on the
    // command lines are untouched.
    const QString shown = QStringLiteral("Live\uFFFDSet/");
    const QByteArray log = logtest::readAll(logOf(folder));
    // A CR LF pair becomes two replacement characters, one for each control character. The
    // literals are split after \xBD because a hex escape would otherwise swallow the "2" or the
    // "a" that follows as further digits.
    EXPECT_TRUE(log.startsWith(logtest::englishHeaderBytes() + "\r\nPath: .../"
                               + shown.chopped(1).toUtf8() + "\r\n\r\n"
                               "1 -=- evil\xEF\xBF\xBD\xEF\xBF\xBD" "2 -=- fake.wav -=- CDDA (100%).wav -=- CDDA (97%)\r\n"
                               "2 -=- tab\xEF\xBF\xBD" "and\xEF\xBF\xBD.flac -=- MPEG (80%)\r\n"
                               "\r\nSummary 58.50% CDDA\r\n\r\n"))
        << log.constData();
    EXPECT_EQ(verifyLogFile(logOf(folder)), LogCheck::Valid);

    const QByteArray results = logtest::readAll(app + QStringLiteral("results.log"));
    EXPECT_TRUE(results.contains(" -===- " + LocalPath::encode(music(shown)) + "evil\xEF\xBF\xBD"))
        << results.constData();
    // Split at line feeds, a line may keep one CR at its very end as part of its line end. A CR
    // further in, or a tab, would have come from a name.
    for (const QByteArray &line : results.split('\n')) {
        EXPECT_FALSE(line.chopped(line.endsWith('\r') ? 1 : 0).contains('\r')) << line.constData();
        EXPECT_FALSE(line.contains('\t')) << line.constData();
    }
}

TEST_F(LogRoundTrip, RealAnalyzerAndAFolderMetAgain)
{
    const QString real = QStringLiteral(KM_TEST_APPDIR "/Codecs/Analyzer/auCDtect.exe");
    if (!QFile::exists(real))
        GTEST_SKIP() << "the analyzer is not built";
    // QFile::copy does not overwrite, so the script from SetUp has to go before the real analyzer
    // can take its place.
    QFile::remove(app + QStringLiteral("Codecs/Analyzer/auCDtect.exe"));
    ASSERT_TRUE(QFile::copy(real, app + QStringLiteral("Codecs/Analyzer/auCDtect.exe")));
    wav(QStringLiteral("A/a.wav"), 3);
    flac(QStringLiteral("B/b b.flac"), 3);
    wav(QStringLiteral("A/c.wav"), 3);
    // Files queued one by one: folder A is left for B and met again.
    for (const char *f : {"A/a.wav", "B/b b.flac", "A/c.wav"})
        enqueue(music(QString::fromLatin1(f)));
    run->StartBtnClick();

    const QByteArray a = logtest::readAll(logOf(QStringLiteral("A/")));
    // One header and a result numbered 2 show that the second visit to A continued the log begun
    // by the first. The verdicts themselves are not pinned, since the real analyzer decides them.
    EXPECT_EQ(a.count("KESTRELMARCH"), 1);
    EXPECT_TRUE(a.contains("1 -=- a.wav -=- ")) << a.constData();
    EXPECT_TRUE(a.contains("2 -=- c.wav -=- ")) << a.constData();
    EXPECT_EQ(verifyLogFile(logOf(QStringLiteral("A/"))), LogCheck::Valid);
    EXPECT_EQ(verifyLogFile(logOf(QStringLiteral("B/"))), LogCheck::Valid);
}

TEST_F(LogRoundTrip, AbortedRunLeavesAnInvalidLog)
{
    wav(QStringLiteral("Album/01 first.wav"));
    wav(QStringLiteral("Album/02 second.wav"));
    enqueue(music(QStringLiteral("Album/")));
    // START again (the abort) while the second entry is analysed.
    host.onWait = [this](int) {
        // A logged conclusion means the first entry is done. The zero timer lets the click arrive
        // from the event loop instead of from inside the wait hook.
        if (!host.events.filter(QStringLiteral("  Conclusion: ")).isEmpty())
            QTimer::singleShot(0, qApp, [this] { run->StartBtnClick(); });
    };
    run->StartBtnClick();
    const QByteArray log = logtest::readAll(logOf(QStringLiteral("Album/")));
    // The abort text follows the first result directly, with neither summary nor checksum after
    // it, which is why verification fails.
    EXPECT_TRUE(log.endsWith("1 -=- 01 first.wav -=- CDDA (97%)\r\n\rProcess aborted by user!\r\n"))
        << log.constData();
    EXPECT_EQ(verifyLogFile(logOf(QStringLiteral("Album/"))), LogCheck::Invalid);
    EXPECT_TRUE(logtest::readAll(app + QStringLiteral("results.log")).contains("\r\n\rProcess aborted by user!\r\n"));
}

TEST_F(LogRoundTrip, FolderWhoseLogCannotBeWrittenIsNamedOnceAndTheRunGoesOn)
{
    wav(QStringLiteral("Blocked/01.wav"));
    wav(QStringLiteral("Blocked/02.wav"));
    wav(QStringLiteral("Fine/01.wav"));
    // A folder standing at the log's own path makes opening it for writing fail for any user, root
    // included, which missing permissions would not.
    ASSERT_TRUE(QDir().mkpath(logOf(QStringLiteral("Blocked/"))));
    enqueue(music(QStringLiteral("Blocked/")));
    enqueue(music(QStringLiteral("Fine/")));
    run->StartBtnClick();

    const QStringList said = host.events.filter(QStringLiteral("File I/O error!"));
    ASSERT_EQ(said.size(), 1) << host.events.join(u'\n').toStdString();
    EXPECT_TRUE(said[0].contains(logOf(QStringLiteral("Blocked/"))));
    EXPECT_TRUE(host.events.last().startsWith(QStringLiteral("Finished at: ")));
    EXPECT_EQ(verifyLogFile(logOf(QStringLiteral("Fine/"))), LogCheck::Valid);
    const QByteArray results = logtest::readAll(app + QStringLiteral("results.log"));
    EXPECT_TRUE(results.contains(said[0].toUtf8() + "\r\n"));
    // Two files in Blocked and one in Fine: the songs of the blocked folder are still analysed and
    // reach results.log.
    EXPECT_EQ(results.count("  Conclusion: "), 3);
    EXPECT_FALSE(run->Running);
}

TEST_F(LogRoundTrip, LogsThatFillTheDiskMidRunAreEachNamedOnce)
{
    for (const char *f : {"One/01.wav", "One/02.wav", "Two/01.wav", "Two/02.wav"})
        wav(QString::fromLatin1(f));
    enqueue(music(QStringLiteral("One/")));
    enqueue(music(QStringLiteral("Two/")));
    // Files may grow to a size only, as on a full disk: each folder's header fits, its
    // result lines do not, and results.log is past it already.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limit = saved;
    // With 30 bytes beyond the header, the path block "\r\nPath: .../One\r\n\r\n" takes 19 and
    // leaves 11, while "1 -=- 01.wav -=- CDDA (97%)\r\n" needs 29. Only the soft limit is lowered,
    // so the saved value can be put back without privileges. With SIGXFSZ ignored, a write past
    // the limit fails with an error instead of ending the process.
    limit.rlim_cur = logtest::englishHeaderBytes().size() + 30;
    setrlimit(RLIMIT_FSIZE, &limit);
    run->StartBtnClick();
    setrlimit(RLIMIT_FSIZE, &saved);

    const QStringList said = host.events.filter(QStringLiteral("File I/O error!"));
    EXPECT_EQ(said.filter(logOf(QStringLiteral("One/"))).size(), 1) << said.join(u'\n').toStdString();
    EXPECT_EQ(said.filter(logOf(QStringLiteral("Two/"))).size(), 1);
    EXPECT_EQ(said.filter(app + QStringLiteral("results.log")).size(), 1);
    EXPECT_EQ(said.size(), 3);
    // A folder log that could not be completed is gone after the run, so no half-written file is
    // left behind.
    EXPECT_FALSE(QFile::exists(logOf(QStringLiteral("One/"))));
    EXPECT_FALSE(QFile::exists(logOf(QStringLiteral("Two/"))));
    EXPECT_TRUE(host.events.last().startsWith(QStringLiteral("Finished at: ")));
    EXPECT_FALSE(run->Running);
}
