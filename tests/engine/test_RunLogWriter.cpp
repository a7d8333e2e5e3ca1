#include "LogTestSupport.h"
#include "LocalPath.h"
#include "LogVerify.h"
#include "RunLogWriter.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/stat.h>
#include <sys/resource.h>

using namespace logtest;

namespace {

struct Result
{
    QString name;
    QString word;
    int percent;
};

class RunLogWriterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale::c());
        ASSERT_TRUE(dir.isValid());
        music = dir.filePath(QStringLiteral("Music/Album/"));
        ASSERT_TRUE(QDir().mkpath(music));
    }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    std::unique_ptr<RunLogWriter> makeWriter(int driveType = 3)
    {
        auto writer = std::make_unique<RunLogWriter>(
            messages, englishHeader(), [this](const QString &line) { reports.append(line); },
            [driveType](const QString &) { return driveType; });
        writer->setFolderLogs(true);
        return writer;
    }

    // One folder's share of a run: its log lines from the change of folder to its end.
    void writeFolder(RunLogWriter &writer, const QString &folder, const QList<Result> &results,
                     const QString &album, const QString &summary)
    {
        writer.folderChanged(folder, false, QStringLiteral(".../Album"));
        int k = 0;
        for (const Result &r : results)
            writer.folderResult(++k, r.name, r.word, r.percent);
        writer.folderEnd(album, summary);
    }

    QString logOf(const QString &folder) const { return folder + QStringLiteral("kestrelmarch.log"); }

    MessageList messages;
    QStringList reports;
    QTemporaryDir dir;
    QString music;
};

const QList<Result> threeResults = {
    {QStringLiteral("01 Intro.flac"), QStringLiteral("CDDA"), 97},
    {QStringLiteral("02 Song.flac"), QStringLiteral("MPEG"), 80},
    {QStringLiteral("03 Broken.flac"), QStringLiteral("ERROR"), -1},
};
const QString threeSummary =
    QStringLiteral("01 Intro.flac|CDDA|97%\r02 Song.flac|MPEG|80%\r03 Broken.flac|ERROR|-1%");

} // namespace

TEST_F(RunLogWriterTest, FolderWithThreeResultsMatchesTheGoldenLogAndVerifies)
{
    auto writer = makeWriter();
    writer->runStarted(QDateTime::currentDateTime(), 120, QString());
    writeFolder(*writer, music, threeResults, QStringLiteral("58.50"), threeSummary);
    writer->closeFolderLog();
    EXPECT_EQ(readAll(logOf(music)), threeResultLog());
    EXPECT_EQ(verifyLogFile(logOf(music)), LogCheck::Valid);
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(RunLogWriterTest, LargeFolderLogVerifiesAcrossReadBlocks)
{
    auto writer = makeWriter();
    writer->runStarted(QDateTime::currentDateTime(), 3000, QString());
    writer->folderChanged(music, false, QStringLiteral(".../Album"));
    QStringList summary;
    for (int i = 1; i <= 3000; ++i) {
        const QString name = QStringLiteral("Track %1 with a longer name.flac").arg(i);
        writer->folderResult(i, name, QStringLiteral("CDDA"), i % 101);
        summary.append(name + QStringLiteral("|CDDA|") + QString::number(i % 101) + u'%');
    }
    writer->folderEnd(QStringLiteral("50.00"), summary.join(u'\r'));
    writer->closeFolderLog();
    ASSERT_GT(QFileInfo(logOf(music)).size(), 2 * 64 * 1024);
    EXPECT_EQ(verifyLogFile(logOf(music)), LogCheck::Valid);
    writeAll(logOf(music), replaced(readAll(logOf(music)), "1235 -=- Track 1235 with a longer name.flac -=- CDDA",
                                    "1235 -=- Track 1235 with a longer name.flac -=- MPEG"));
    EXPECT_EQ(verifyLogFile(logOf(music)), LogCheck::Invalid);
}

TEST_F(RunLogWriterTest, OneFileFolderHasNoSummaryLine)
{
    auto writer = makeWriter();
    writer->runStarted(QDateTime::currentDateTime(), 9, QString());
    writeFolder(*writer, music, {{QStringLiteral("Only.wav"), QStringLiteral("CDDA"), 100}},
                QString(), QStringLiteral("Only.wav|CDDA|100%"));
    writer->runFinished(QDateTime::currentDateTime(), QDateTime::currentDateTime());
    EXPECT_EQ(readAll(logOf(music)), englishHeaderBytes()
                                         + "\r\nPath: .../Album\r\n\r\n"
                                           "1 -=- Only.wav -=- CDDA (100%)\r\n"
                                           "\r\n"
                                           "18535278\r\n");
    EXPECT_EQ(verifyLogFile(logOf(music)), LogCheck::Valid);
}

TEST_F(RunLogWriterTest, NamesThatAreNotUtf8AreWrittenByteForByte)
{
    const QString folder = LocalPath::decode(QFile::encodeName(dir.path()) + "/caf\xe9/");
    ASSERT_EQ(::mkdir(LocalPath::encode(folder).constData(), 0755), 0);
    const QString name = LocalPath::decode("\xe9t\xe9.flac");
    auto writer = makeWriter();
    writer->runStarted(QDateTime::currentDateTime(), 1, QString());
    writer->folderChanged(folder, false, LocalPath::decode(".../caf\xe9"));
    writer->folderResult(1, name, QStringLiteral("CDDA"), 96);
    writer->folderEnd(QString(), name + QStringLiteral("|CDDA|96%"));
    writer->closeFolderLog();
    const QString log = logOf(folder);
    std::ifstream file(LocalPath::encode(log).toStdString(), std::ios::binary);
    ASSERT_TRUE(file.good());
    const std::string raw{std::istreambuf_iterator<char>(file), {}};
    const QByteArray bytes = QByteArray::fromStdString(raw);
    EXPECT_TRUE(bytes.contains("Path: .../caf\xe9\r\n\r\n1 -=- \xe9t\xe9.flac -=- CDDA (96%)\r\n"));
    EXPECT_TRUE(bytes.endsWith("\r\n" + logChecksum("\xe9t\xe9.flac|CDDA|96%") + "\r\n"));
    EXPECT_EQ(verifyLogFile(log), LogCheck::Valid);
}

TEST_F(RunLogWriterTest, AbortedFolderEndsInTheAbortLineAndIsInvalid)
{
    auto writer = makeWriter();
    writer->runStarted(QDateTime::currentDateTime(), 3, QString());
    writer->folderChanged(music, false, QStringLiteral(".../Album"));
    writer->folderResult(1, QStringLiteral("01 Intro.flac"), QStringLiteral("CDDA"), 97);
    writer->aborted();
    EXPECT_FALSE(writer->folderLogOpen());
    const QByteArray log = readAll(logOf(music));
    EXPECT_TRUE(log.endsWith("1 -=- 01 Intro.flac -=- CDDA (97%)\r\n\rProcess aborted by user!\r\n"))
        << log.constData();
    EXPECT_EQ(verifyLogFile(logOf(music)), LogCheck::Invalid);
}

TEST_F(RunLogWriterTest, FolderMetAgainAppendsAndEndsOnce)
{
    const QString other = dir.filePath(QStringLiteral("Music/Other/"));
    ASSERT_TRUE(QDir().mkpath(other));
    auto writer = makeWriter();
    writer->runStarted(QDateTime::currentDateTime(), 3, QString());
    writer->folderChanged(music, false, QStringLiteral(".../Album"));
    writer->folderResult(1, QStringLiteral("01 Intro.flac"), QStringLiteral("CDDA"), 97);
    writer->folderChanged(other, false, QStringLiteral(".../Other"));
    writer->folderResult(1, QStringLiteral("x.wav"), QStringLiteral("CDDA"), 99);
    writer->folderEnd(QString(), QStringLiteral("x.wav|CDDA|99%"));
    writer->folderChanged(music, true, QStringLiteral(".../Album"));
    writer->folderResult(2, QStringLiteral("02 Song.flac"), QStringLiteral("MPEG"), 80);
    writer->folderEnd(QStringLiteral("58.50"),
                      QStringLiteral("01 Intro.flac|CDDA|97%\r02 Song.flac|MPEG|80%"));
    writer->runFinished(QDateTime::currentDateTime(), QDateTime::currentDateTime());

    const QByteArray log = readAll(logOf(music));
    EXPECT_EQ(log.count("KESTRELMARCH"), 1);
    EXPECT_TRUE(log.contains("1 -=- 01 Intro.flac -=- CDDA (97%)\r\n2 -=- 02 Song.flac -=- MPEG (80%)\r\n\r\nSummary 58.50% CDDA\r\n"));
    EXPECT_EQ(verifyLogFile(logOf(music)), LogCheck::Valid);
    EXPECT_EQ(verifyLogFile(logOf(other)), LogCheck::Valid);
}

TEST_F(RunLogWriterTest, ResultsLogTitleBlockThenSeparatorOnTheNextRun)
{
    const QString path = dir.filePath(QStringLiteral("results.log"));
    const QDateTime start(QDate(2027, 1, 1), QTime(9, 5, 7));
    const QDateTime end(QDate(2027, 1, 1), QTime(9, 7, 8));
    for (int run = 0; run < 2; ++run) {
        auto writer = makeWriter();
        ASSERT_TRUE(writer->openResultsLog(path));
        writer->runStarted(start, 1, QStringLiteral("1 file found"));
        writer->entryHead(1, music + QStringLiteral("01 Intro.flac"));
        writer->resultsLine(QStringLiteral("  Extracted successfully"));
        writer->resultsLine(QString());
        writer->runFinished(start, end);
        EXPECT_FALSE(writer->resultsLogOpen());
    }
    const QByteArray block = "Started at: Friday, 01. 01. 2027. - 9:05.07\r\n"
                             "1 file found\r\n"
                             "\r\n"
        + ("1 -===- " + QFile::encodeName(music) + "01 Intro.flac\r\n")
        + "  Extracted successfully\r\n"
          "\r\n"
          "\r\n"
          "Finished at: Friday, 01. 01. 2027. - 9:07.08 (operation time: 0:02.01)\r\n";
    EXPECT_EQ(readAll(path),
              "KESTRELMARCH v2.0 beta (build 457) - by Orlund - orlund@kestrelmarch.invalid\r\n"
              "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~\r\n"
              "\r\n"
                  + block + "\r\n" + QByteArray(59, '-') + "\r\n\r\n" + block);
}

TEST_F(RunLogWriterTest, ResultsLogHeadsAndAbortLine)
{
    const QString path = dir.filePath(QStringLiteral("results.log"));
    auto writer = makeWriter();
    ASSERT_TRUE(writer->openResultsLog(path));
    writer->runStarted(QDateTime::currentDateTime(), 120, QStringLiteral("120 files found"));
    writer->entryHead(7, QStringLiteral("/m/a.wav"));
    writer->trackHead(120, 5, QStringLiteral("HL-DT-ST DVDRAM"));
    writer->aborted();
    const QByteArray log = readAll(path);
    EXPECT_TRUE(log.contains("\r\n007 -===- /m/a.wav\r\n"
                             "120 -===- track 5 in drive HL-DT-ST DVDRAM\r\n"
                             "\rProcess aborted by user!\r\n"))
        << log.constData();
}

TEST_F(RunLogWriterTest, ResultsLogThatCannotBeOpenedRefusesTheRun)
{
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("results.log"))));
    auto writer = makeWriter();
    EXPECT_FALSE(writer->openResultsLog(dir.filePath(QStringLiteral("results.log"))));
    EXPECT_FALSE(writer->resultsLogOpen());
    // A file that opens but takes no bytes (a full disk).
    const QString full = dir.filePath(QStringLiteral("full.log"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), full));
    EXPECT_FALSE(writer->openResultsLog(full));
}

TEST(LogTimeTexts, ClockLongDateAndDuration)
{
    struct Case { QLocale locale; QString clock; QString longDate; };
    const QDateTime moment(QDate(2027, 1, 1), QTime(9, 5, 7));
    const Case cases[] = {
        {QLocale::c(), QStringLiteral("9:05.07"), QStringLiteral("Friday, 01. 01. 2027. - 9:05.07")},
        {QLocale(QLocale::German, QLocale::Germany), QStringLiteral("9:05.07"),
         QStringLiteral("Freitag, 01. 01. 2027. - 9:05.07")},
        {QLocale(QLocale::Finnish, QLocale::Finland), QStringLiteral("9.05.07"),
         QStringLiteral("perjantaina, 01. 01. 2027. - 9.05.07")},
    };
    for (const Case &c : cases) {
        QLocale::setDefault(c.locale);
        EXPECT_EQ(clockText(moment.time()), c.clock);
        EXPECT_EQ(longDateText(moment), c.longDate);
    }
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(clockText(QTime(23, 59, 59)), QStringLiteral("23:59.59"));
    const QDateTime late(QDate(2027, 1, 1), QTime(23, 59, 0));
    EXPECT_EQ(durationText(late, late.addSecs(150)), QStringLiteral("0:02.30"));
    EXPECT_EQ(durationText(late, late.addSecs(25 * 3600)), QStringLiteral("1:00.00"));
    QLocale::setDefault(QLocale::system());
}

TEST(LogNumbers, PadNumberAndIndexWidth)
{
    EXPECT_EQ(PadNumber(7, 3), QStringLiteral("007"));
    EXPECT_EQ(PadNumber(120, 3), QStringLiteral("120"));
    EXPECT_EQ(PadNumber(1234, 3), QStringLiteral("1234"));
    EXPECT_EQ(indexWidthFor(9), 1);
    EXPECT_EQ(indexWidthFor(120), 3);
}

// Folders that cannot hold a log, and logs that cannot be written.

TEST_F(RunLogWriterTest, CdAndUnknownDrivesRefuseTheLogUntilTheNextFolder)
{
    for (int type : {0, 1, 5}) {
        reports.clear();
        int calls = 0;
        RunLogWriter writer(messages, englishHeader(),
                            [this](const QString &line) { reports.append(line); },
                            [&](const QString &folder) {
                                ++calls;
                                return folder == music ? type : 3;
                            });
        writer.setFolderLogs(true);
        writer.folderChanged(music, false, QStringLiteral(".../Album"));
        EXPECT_FALSE(writer.folderLogOpen());
        EXPECT_FALSE(writer.folderLogs());
        const QString next = dir.filePath(QStringLiteral("Music/"));
        writer.folderChanged(next, false, QStringLiteral(".../Music"));
        EXPECT_TRUE(writer.folderLogOpen());
        EXPECT_EQ(reports, QStringList({QStringLiteral("Can't create log file on CD/DVD drives, option turned off for this directory"),
                                        QStringLiteral("Local log option turned back")}))
            << type;
        EXPECT_FALSE(QFile::exists(logOf(music)));
        EXPECT_EQ(calls, 2);
    }
}

TEST_F(RunLogWriterTest, WithFolderLogsOffNoDriveTestAndNoMessages)
{
    int calls = 0;
    RunLogWriter writer(messages, englishHeader(),
                        [this](const QString &line) { reports.append(line); },
                        [&](const QString &) { return ++calls, 5; });
    writer.folderChanged(QStringLiteral("0:"), false, QStringLiteral("0:"));
    writer.folderResult(1, QStringLiteral("track5"), QStringLiteral("CDDA"), 98);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(RunLogWriterTest, FolderLogThatCannotBeCreatedIsSaidOnceAndOffForThatFolderOnly)
{
    const QString results = dir.filePath(QStringLiteral("results.log"));
    const QString blocked = dir.filePath(QStringLiteral("Music/Blocked/"));
    const QString linked = dir.filePath(QStringLiteral("Music/Linked/"));
    const QString target = dir.filePath(QStringLiteral("precious.txt"));
    ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("kestrelmarch.log")));
    ASSERT_TRUE(QDir().mkpath(linked));
    writeAll(target, "keep me");
    ASSERT_TRUE(QFile::link(target, logOf(linked)));

    auto writer = makeWriter();
    ASSERT_TRUE(writer->openResultsLog(results));
    writer->runStarted(QDateTime::currentDateTime(), 4, QStringLiteral("4 files found"));
    for (const QString &folder : {blocked, linked}) {
        writer->folderChanged(folder, false, QStringLiteral("..."));
        writer->folderResult(1, QStringLiteral("a.wav"), QStringLiteral("CDDA"), 90);
        writer->folderChanged(music, false, QStringLiteral(".../Album"));
        writer->folderChanged(folder, true, QStringLiteral("..."));
        writer->folderResult(2, QStringLiteral("b.wav"), QStringLiteral("CDDA"), 90);
        writer->folderEnd(QStringLiteral("90.00"), QStringLiteral("a.wav|CDDA|90%\rb.wav|CDDA|90%"));
    }
    writer->runFinished(QDateTime::currentDateTime(), QDateTime::currentDateTime());

    ASSERT_EQ(reports.size(), 2) << reports.join(u'\n').toStdString();
    EXPECT_TRUE(reports[0].startsWith(QStringLiteral("File I/O error! ") + logOf(blocked)));
    EXPECT_TRUE(reports[1].startsWith(QStringLiteral("File I/O error! ") + logOf(linked)));
    EXPECT_EQ(readAll(target), QByteArray("keep me"));
    EXPECT_TRUE(QFileInfo(logOf(linked)).isSymLink());
    // The folders between them still got their logs, and results.log names both failures.
    EXPECT_TRUE(QFile::exists(logOf(music)));
    const QByteArray log = readAll(results);
    EXPECT_TRUE(log.contains(QFile::encodeName(reports[0]) + "\r\n"));
    EXPECT_TRUE(log.contains(QFile::encodeName(reports[1]) + "\r\n"));
}

namespace {

// Lets the process write files up to a size only, as a full disk would.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_saved); }

private:
    rlimit m_saved{};
};

} // namespace

TEST_F(RunLogWriterTest, FolderLogThatFillsTheDiskIsRemovedAndTheRunGoesOn)
{
    auto writer = makeWriter();
    writer->runStarted(QDateTime::currentDateTime(), 3, QStringLiteral("3 files found"));
    {
        // The header fits; the result lines do not.
        const FileSizeLimit limit(englishHeaderBytes().size() + 30);
        writeFolder(*writer, music, threeResults, QStringLiteral("58.50"), threeSummary);
    }
    EXPECT_FALSE(writer->folderLogOpen());
    EXPECT_FALSE(QFile::exists(logOf(music)));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].startsWith(QStringLiteral("File I/O error! ") + logOf(music)));
    // The next folder is logged again.
    const QString next = dir.filePath(QStringLiteral("Music/"));
    writeFolder(*writer, next, threeResults, QStringLiteral("58.50"), threeSummary);
    writer->runFinished(QDateTime::currentDateTime(), QDateTime::currentDateTime());
    EXPECT_EQ(verifyLogFile(logOf(next)), LogCheck::Valid);
    EXPECT_EQ(reports.size(), 1);
}

TEST_F(RunLogWriterTest, ResultsLogWriteErrorIsReportedOnce)
{
    const QString results = dir.filePath(QStringLiteral("results.log"));
    auto writer = makeWriter();
    ASSERT_TRUE(writer->openResultsLog(results));
    {
        const FileSizeLimit limit(QFileInfo(results).size() + 20);
        writer->runStarted(QDateTime::currentDateTime(), 3, QStringLiteral("3 files found"));
        for (int i = 1; i <= 3; ++i)
            writer->entryHead(i, QStringLiteral("/m/a.wav"));
        writer->runFinished(QDateTime::currentDateTime(), QDateTime::currentDateTime());
    }
    EXPECT_FALSE(writer->resultsLogOpen());
    ASSERT_EQ(reports.size(), 1) << reports.join(u'\n').toStdString();
    EXPECT_TRUE(reports[0].startsWith(QStringLiteral("File I/O error! ") + results));
}
