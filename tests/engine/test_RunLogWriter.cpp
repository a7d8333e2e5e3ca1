/*
 * Drives a RunLogWriter through whole runs in a temporary folder and compares the bytes it leaves
 * on disk: one kestrelmarch.log per music folder and one results.log per program folder. The calls
 * follow a run's order: openResultsLog, runStarted, then for each folder folderChanged, its
 * entries and folderEnded, and at the end finished. Trouble comes back by two routes, as lines
 * returned from folderChanged and as errors queued for takeError, and the tests check which route
 * is used. The last tests provoke failures with blocked paths, odd drive types and a limit on file
 * size.
 */
#include "LogTestSupport.h"
#include "LocalPath.h"
#include "VolumeInfo.h"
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

// One file's outcome as writeFolder replays it. A word of ERROR selects the failure call, and
// percent is then not passed on.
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
        // The weekday names and the time separator in results.log follow the default locale, so it
        // is pinned to C. Otherwise expected texts such as "Friday" would depend on the machine.
        QLocale::setDefault(QLocale::c());
        ASSERT_TRUE(dir.isValid());
        // Folder paths carry their trailing slash throughout: logOf appends the file name
        // directly, and the path shortener in makeWriter cuts one character off the end.
        music = dir.filePath(QStringLiteral("Music/Album/"));
        ASSERT_TRUE(QDir().mkpath(music));
        options.OpIndivLogFile = true;
    }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    // A writer over the test's program folder; driveType says what each folder lies on.
    std::unique_ptr<RunLogWriter> makeWriter(RunLogWriter::DriveType driveType = {})
    {
        // An empty function stands for "any folder is on a fixed disk", which lets folder logs be
        // created. Tests of other drives pass their own.
        if (!driveType)
            driveType = [](const QString &) { return int(VolumeInfo::Fixed); };
        // Tests that change options, such as OpIndivLogFile, do so before this call.
        return std::make_unique<RunLogWriter>(
            messages, options, dir.path(), [] { return englishHeader(); }, driveType,
            [](const QString &folder) {
                // Searching from -2 starts at the last character but one and so skips the trailing
                // slash. "/tmp/x/Music/Album/" loses its slash, is cut from the "/" before Album,
                // and becomes ".../Album", the text the log shows after "Path: ".
                return QStringLiteral("...") + folder.left(folder.size() - 1).mid(folder.lastIndexOf(u'/', -2));
            });
    }

    // A run's start: results.log opened, the start lines written.
    std::unique_ptr<RunLogWriter> startRun(int fileCount, RunLogWriter::DriveType driveType = {})
    {
        auto writer = makeWriter(std::move(driveType));
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and does not
        // compile in a function that returns a writer.
        EXPECT_TRUE(writer->openResultsLog());
        writer->runStarted(QDateTime::currentDateTime(), fileCount);
        return writer;
    }

    // One folder's share of a run: its log lines from the change of folder to its end.
    void writeFolder(RunLogWriter &writer, const QString &folder, const QList<Result> &results,
                     const QString &album, const QString &summary, bool known = false)
    {
        // folderChanged returns the lines meant for the event log. They are collected here, so a
        // test can check afterwards that a normal run says nothing.
        eventLines += writer.folderChanged(folder, known);
        // Numbering restarts at 1 with each call and counts failed files too. A folder that is
        // visited twice needs numbers that go on, so the tests of that case call verdict directly.
        int k = 0;
        for (const Result &r : results) {
            if (r.word == QStringLiteral("ERROR"))
                writer.extractionFailed(r.name, ++k);
            else
                writer.verdict(QStringLiteral("this track is fine"), r.name, r.word, r.percent, ++k);
        }
        writer.folderEnded(folder, album, summary);
    }

    // Empties the writer's error queue. An empty string marks its end, so a second call returns
    // only the errors that came after the first.
    QStringList errorsOf(RunLogWriter &writer)
    {
        QStringList errors;
        for (QString e = writer.takeError(); !e.isEmpty(); e = writer.takeError())
            errors.append(e);
        return errors;
    }

    QString logOf(const QString &folder) const { return folder + QStringLiteral("kestrelmarch.log"); }
    QString resultsLog() const { return dir.filePath(QStringLiteral("results.log")); }

    MessageList messages;
    Options options;
    QStringList eventLines;
    // Deleted with its contents when the test ends, so no log is carried over from one test to the
    // next.
    QTemporaryDir dir;
    QString music;
};

const QList<Result> threeResults = {
    {QStringLiteral("01 Intro.flac"), QStringLiteral("CDDA"), 97},
    {QStringLiteral("02 Song.flac"), QStringLiteral("MPEG"), 80},
    {QStringLiteral("03 Broken.flac"), QStringLiteral("ERROR"), -1},
};
// Fields are separated by "|" and files by a lone carriage return, with none after the last file.
// The log's closing checksum is taken over this text, so it has to agree with the result lines for
// the log to verify.
const QString threeSummary =
    QStringLiteral("01 Intro.flac|CDDA|97%\r02 Song.flac|MPEG|80%\r03 Broken.flac|ERROR|-1%");

} // namespace

TEST_F(RunLogWriterTest, FolderWithThreeResultsMatchesTheGoldenLogAndVerifies)
{
    auto writer = startRun(120);
    writeFolder(*writer, music, threeResults, QStringLiteral("58.50"), threeSummary);
    writer->finished(QDateTime::currentDateTime(), QDateTime::currentDateTime());
    EXPECT_EQ(readAll(logOf(music)), threeResultLog());
    EXPECT_EQ(verifyLogFile(logOf(music)), LogCheck::Valid);
    EXPECT_TRUE(eventLines.isEmpty());
    EXPECT_TRUE(errorsOf(*writer).isEmpty());
}

TEST_F(RunLogWriterTest, LargeFolderLogVerifiesAcrossReadBlocks)
{
    QList<Result> results;
    QStringList summary;
    for (int i = 1; i <= 3000; ++i) {
        const QString name = QStringLiteral("Track %1 with a longer name.flac").arg(i);
        // The remainder by 101 keeps the percentages between 0 and 100.
        results.append({name, QStringLiteral("CDDA"), i % 101});
        summary.append(name + QStringLiteral("|CDDA|") + QString::number(i % 101) + u'%');
    }
    auto writer = startRun(3000);
    writeFolder(*writer, music, results, QStringLiteral("50.00"), summary.join(u'\r'));
    writer->finished(QDateTime::currentDateTime(), QDateTime::currentDateTime());
    // Guards the point of the test: the log must exceed 131072 bytes, more than two blocks of 64
    // KiB. A line takes about 60 bytes, so 3000 of them give roughly 180000.
    ASSERT_GT(QFileInfo(logOf(music)).size(), 2 * 64 * 1024);
    EXPECT_EQ(verifyLogFile(logOf(music)), LogCheck::Valid);
    writeAll(logOf(music), replaced(readAll(logOf(music)), "1235 -=- Track 1235 with a longer name.flac -=- CDDA",
                                    "1235 -=- Track 1235 with a longer name.flac -=- MPEG"));
    EXPECT_EQ(verifyLogFile(logOf(music)), LogCheck::Invalid);
}

TEST_F(RunLogWriterTest, OneFileFolderHasNoSummaryLine)
{
    auto writer = startRun(9);
    // The empty album text is what suppresses the "Summary" line. One blank line then separates
    // the result from the checksum.
    writeFolder(*writer, music, {{QStringLiteral("Only.wav"), QStringLiteral("CDDA"), 100}},
                QString(), QStringLiteral("Only.wav|CDDA|100%"));
    writer->finished(QDateTime::currentDateTime(), QDateTime::currentDateTime());
    EXPECT_EQ(readAll(logOf(music)), englishHeaderBytes()
                                         + "\r\nPath: .../Album\r\n\r\n"
                                           "1 -=- Only.wav -=- CDDA (100%)\r\n"
                                           "\r\n"
                                           "18535278\r\n");
    EXPECT_EQ(verifyLogFile(logOf(music)), LogCheck::Valid);
}

TEST_F(RunLogWriterTest, NamesThatAreNotUtf8AreWrittenByteForByte)
{
    // The byte E9 followed by a slash is not valid UTF-8. LocalPath carries such bytes through a
    // QString and back unchanged, which an ordinary UTF-8 conversion could not do.
    const QString folder = LocalPath::decode(QFile::encodeName(dir.path()) + "/caf\xe9/");
    // The folder is made with the system call on the raw bytes, so the test does not depend on how
    // Qt would encode the name. The log is read back through a plain stream for the same reason.
    ASSERT_EQ(::mkdir(LocalPath::encode(folder).constData(), 0755), 0);
    const QString name = LocalPath::decode("\xe9t\xe9.flac");
    auto writer = startRun(1);
    writer->entryStarted(1, folder + name);
    writeFolder(*writer, folder, {{name, QStringLiteral("CDDA"), 96}}, QString(),
                name + QStringLiteral("|CDDA|96%"));
    writer->finished(QDateTime::currentDateTime(), QDateTime::currentDateTime());
    const QString log = logOf(folder);
    std::ifstream file(LocalPath::encode(log).toStdString(), std::ios::binary);
    ASSERT_TRUE(file.good());
    const std::string raw{std::istreambuf_iterator<char>(file), {}};
    const QByteArray bytes = QByteArray::fromStdString(raw);
    EXPECT_TRUE(bytes.contains("Path: .../caf\xe9\r\n\r\n1 -=- \xe9t\xe9.flac -=- CDDA (96%)\r\n"));
    // The checksum too is taken over the raw name bytes and not over a UTF-8 form of them.
    EXPECT_TRUE(bytes.endsWith("\r\n" + logChecksum("\xe9t\xe9.flac|CDDA|96%") + "\r\n"));
    EXPECT_EQ(verifyLogFile(log), LogCheck::Valid);
    EXPECT_TRUE(readAll(resultsLog()).contains("1 -===- " + LocalPath::encode(folder) + "\xe9t\xe9.flac\r\n"));
}

TEST_F(RunLogWriterTest, AbortedFolderEndsInTheAbortLineAndIsInvalid)
{
    auto writer = startRun(3);
    writer->folderChanged(music, false);
    writer->verdict(QStringLiteral("fine"), QStringLiteral("01 Intro.flac"), QStringLiteral("CDDA"), 97, 1);
    // Stands in place of folderEnded: the folder log is closed here with neither summary nor
    // checksum, which is why it cannot verify. finished is still called afterwards, to complete
    // results.log.
    writer->aborted();
    EXPECT_FALSE(writer->folderLogOpen());
    writer->finished(QDateTime::currentDateTime(), QDateTime::currentDateTime());
    const QByteArray log = readAll(logOf(music));
    // The abort text is preceded by a lone carriage return, not a full line end. The same form is
    // expected in results.log.
    EXPECT_TRUE(log.endsWith("1 -=- 01 Intro.flac -=- CDDA (97%)\r\n\rProcess aborted by user!\r\n"))
        << log.constData();
    EXPECT_EQ(verifyLogFile(logOf(music)), LogCheck::Invalid);
    EXPECT_TRUE(readAll(resultsLog()).contains("\r\n\rProcess aborted by user!\r\n\r\nFinished at: "));
}

TEST_F(RunLogWriterTest, FolderMetAgainAppendsAndEndsOnce)
{
    const QString other = dir.filePath(QStringLiteral("Music/Other/"));
    ASSERT_TRUE(QDir().mkpath(other));
    auto writer = startRun(3);
    writer->folderChanged(music, false);
    writer->verdict(QStringLiteral("fine"), QStringLiteral("01 Intro.flac"), QStringLiteral("CDDA"), 97, 1);
    // The other folder is written from start to end while the first is still unfinished:
    // folderEnded has not been called for music, so its log must stay without a closing part until
    // the second visit.
    writeFolder(*writer, other, {{QStringLiteral("x.wav"), QStringLiteral("CDDA"), 99}}, QString(),
                QStringLiteral("x.wav|CDDA|99%"));
    writer->folderChanged(music, true);
    writer->verdict(QStringLiteral("fine"), QStringLiteral("02 Song.flac"), QStringLiteral("MPEG"), 80, 2);
    // The summary covers both visits, because the checksum has to match all result lines in the
    // log. The 58.50 is handed in as text and appears unchanged.
    writer->folderEnded(music, QStringLiteral("58.50"),
                        QStringLiteral("01 Intro.flac|CDDA|97%\r02 Song.flac|MPEG|80%"));
    writer->finished(QDateTime::currentDateTime(), QDateTime::currentDateTime());

    const QByteArray log = readAll(logOf(music));
    EXPECT_EQ(log.count("KESTRELMARCH"), 1);
    EXPECT_TRUE(log.contains("1 -=- 01 Intro.flac -=- CDDA (97%)\r\n2 -=- 02 Song.flac -=- MPEG (80%)\r\n\r\nSummary 58.50% CDDA\r\n"));
    EXPECT_EQ(verifyLogFile(logOf(music)), LogCheck::Valid);
    EXPECT_EQ(verifyLogFile(logOf(other)), LogCheck::Valid);
}

TEST_F(RunLogWriterTest, ResultsLogTitleBlockThenSeparatorOnTheNextRun)
{
    options.OpIndivLogFile = false;
    const QDateTime start(QDate(2027, 1, 1), QTime(9, 5, 7));
    const QDateTime end(QDate(2027, 1, 1), QTime(9, 7, 8));
    const QString wav = music + QStringLiteral("01 Intro.wav");
    const QString flac = music + QStringLiteral("02 Song.flac");
    // Two runs against the same results.log: the second must append below a separator and must not
    // repeat the title.
    for (int run = 0; run < 2; ++run) {
        auto writer = makeWriter();
        ASSERT_TRUE(writer->openResultsLog());
        writer->runStarted(start, 2);
        writer->folderChanged(music, false);
        writer->entryStarted(1, wav);
        writer->verdict(QStringLiteral("this track is CDDA with probability 97%"),
                        QStringLiteral("01 Intro.wav"), QStringLiteral("CDDA"), 97, 1);
        // A WAV file needs no extraction, so its entry is closed by this call. The FLAC entry
        // below is closed by the report on its temporary file. Either way a blank line follows the
        // entry.
        writer->wavEntryEnded();
        writer->entryStarted(2, flac);
        writer->extracted();
        writer->verdict(QStringLiteral("this track is MPEG with probability 80%"),
                        QStringLiteral("02 Song.flac"), QStringLiteral("MPEG"), 80, 2);
        writer->tempDeleted();
        writer->folderEnded(music, QStringLiteral("58.50"), QString());
        writer->finished(start, end);
        EXPECT_FALSE(writer->resultsLogOpen());
    }
    // The text each run must add. The duration runs from 9:05:07 to 9:07:08, which is 2 minutes
    // and 1 second, written "0:02.01".
    const QByteArray block = "Started at: Friday, 01. 01. 2027. - 9:05.07\r\n"
                             "2 files found\r\n"
                             "\r\n"
        + ("1 -===- " + QFile::encodeName(wav) + "\r\n")
        + "  Conclusion: this track is CDDA with probability 97%\r\n"
          "\r\n"
        + ("2 -===- " + QFile::encodeName(flac) + "\r\n")
        + "  Extracted successfully\r\n"
          "  Conclusion: this track is MPEG with probability 80%\r\n"
          "  Tempfile successfully deleted.\r\n"
          "\r\n"
          "\r\n"
          "Finished at: Friday, 01. 01. 2027. - 9:07.08 (operation time: 0:02.01)\r\n";
    // Title, first block, a rule of 59 dashes between blank lines, second block. The comparison
    // covers the whole file, so a stray or missing line end fails as well.
    EXPECT_EQ(readAll(resultsLog()),
              "KESTRELMARCH v2.0 beta (build 457) - by Orlund - orlund@kestrelmarch.invalid\r\n"
              "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~\r\n"
              "\r\n"
                  + block + "\r\n" + QByteArray(59, '-') + "\r\n\r\n" + block);
    EXPECT_FALSE(QFile::exists(logOf(music)));
}

TEST_F(RunLogWriterTest, ResultsLogEntryLinesOfTracksFailuresAndAborts)
{
    // A run of 120 files makes the index three digits wide, hence 007 and 008 below.
    auto writer = startRun(120);
    writer->entryStarted(7, QStringLiteral("/m/a.ape"));
    writer->programFailed(QStringLiteral("Could not find file /x/MAC.EXE"));
    writer->extractionFailed(QStringLiteral("a.ape"), 1);
    writer->entryStarted(8, QStringLiteral("/m/b.flac"));
    writer->extracted();
    writer->verdict(QStringLiteral("fine"), QStringLiteral("b.flac"), QStringLiteral("CDDA"), 90, 2);
    writer->tempNotDeleted();
    // 120 is the position in the run and 5 the track on the disc; the entry names the track and
    // drive where others show a path.
    writer->trackStarted(120, 5, QStringLiteral("HL-DT-ST DVDRAM"));
    writer->trackRipped(3, QStringLiteral("Error: no disc"));
    writer->aborted();
    // Read before finished is called, so the lines must have reached the file by now and not wait
    // in a buffer.
    const QByteArray log = readAll(resultsLog());
    EXPECT_TRUE(log.contains("\r\n007 -===- /m/a.ape\r\n"
                             "  Could not find file /x/MAC.EXE\r\n"
                             "  Error while extracting! Check your rights, free some space if needed and ensure the file is valid.\r\n"
                             "\r\n"
                             "008 -===- /m/b.flac\r\n"
                             "  Extracted successfully\r\n"
                             "  Conclusion: fine\r\n"
                             "Couldn't delete tempfile for some reason!\r\n"
                             "120 -===- track 5 in drive HL-DT-ST DVDRAM\r\n"
                             "  Error: no disc\r\n"
                             "\rProcess aborted by user!\r\n"))
        << log.constData();
}

TEST_F(RunLogWriterTest, ResultsLogThatCannotBeOpenedRefusesTheRun)
{
    // A directory in the file's place makes the open itself fail.
    ASSERT_TRUE(QDir().mkpath(resultsLog()));
    auto writer = makeWriter();
    EXPECT_FALSE(writer->openResultsLog());
    EXPECT_FALSE(writer->resultsLogOpen());
    // A file that opens but takes no bytes (a full disk).
    ASSERT_TRUE(QDir(resultsLog()).removeRecursively());
    // /dev/full accepts an open but fails writes with "no space left", so checking the open alone
    // would not notice it.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), resultsLog()));
    EXPECT_FALSE(writer->openResultsLog());
}

TEST(LogTimeTexts, ClockLongDateAndDuration)
{
    // Hours are not padded, minutes and seconds are. The separator between hours and minutes comes
    // from the locale, a colon in C and German and a dot in Finnish, while the one before the
    // seconds stays a dot.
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
        // The text functions take no locale argument, so each case has to be installed as the
        // default.
        QLocale::setDefault(c.locale);
        EXPECT_EQ(clockText(moment.time()), c.clock);
        EXPECT_EQ(longDateText(moment), c.longDate);
    }
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(clockText(QTime(23, 59, 59)), QStringLiteral("23:59.59"));
    const QDateTime late(QDate(2027, 1, 1), QTime(23, 59, 0));
    // The span crosses midnight, from 23:59:00 to 00:01:30, so the dates must count and not just
    // the clock times. 150 seconds give 0:02.30.
    EXPECT_EQ(durationText(late, late.addSecs(150)), QStringLiteral("0:02.30"));
    // Whole days drop out: 25 hours are shown as 1:00.00.
    EXPECT_EQ(durationText(late, late.addSecs(25 * 3600)), QStringLiteral("1:00.00"));
    QLocale::setDefault(QLocale::system());
}

// The width is a minimum: 1234 padded to 3 stays 1234 and is not cut. indexWidthFor gives the
// number of digits in the file count, 1 for 9 and 3 for 120.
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
    const QString next = dir.filePath(QStringLiteral("Music/"));
    for (int type : {VolumeInfo::Undetermined, VolumeInfo::NoRootDir, VolumeInfo::CdRom}) {
        // Counts the drive queries. Two folder changes must cost exactly two, so neither verdict
        // nor folderEnded may ask again.
        int calls = 0;
        auto writer = startRun(2, [&](const QString &folder) {
            ++calls;
            return folder == music ? type : int(VolumeInfo::Fixed);
        });
        EXPECT_EQ(writer->folderChanged(music, false),
                  QStringList{QStringLiteral("Can't create log file on CD/DVD drives, option turned off for this directory")});
        EXPECT_FALSE(writer->folderLogOpen());
        EXPECT_FALSE(writer->folderLogsOn());
        writer->verdict(QStringLiteral("fine"), QStringLiteral("a.wav"), QStringLiteral("CDDA"), 97, 1);
        // Ending a folder whose log was refused must create no file; the check follows after
        // finished.
        writer->folderEnded(music, QString(), QStringLiteral("a.wav|CDDA|97%"));
        EXPECT_EQ(writer->folderChanged(next, false),
                  QStringList{QStringLiteral("Local log option turned back")});
        EXPECT_TRUE(writer->folderLogOpen());
        writer->finished(QDateTime::currentDateTime(), QDateTime::currentDateTime());
        EXPECT_FALSE(QFile::exists(logOf(music)));
        EXPECT_EQ(calls, 2);
    }
    // A run that ends on such a folder starts the next run with per-folder logs on.
    auto writer = startRun(1, [](const QString &) { return int(VolumeInfo::CdRom); });
    // The refusal turns folder logs off until the next folder. No further folder comes here, so
    // finished has to turn them on again.
    writer->folderChanged(QStringLiteral("0:"), false);
    writer->finished(QDateTime::currentDateTime(), QDateTime::currentDateTime());
    EXPECT_TRUE(writer->folderLogsOn());
}

TEST_F(RunLogWriterTest, WithFolderLogsOffNoDriveTestAndNoMessages)
{
    options.OpIndivLogFile = false;
    int calls = 0;
    // The comma expression counts the call and then reports a CD drive. If the writer asked in
    // spite of the option, both the count and a refusal message would show it.
    auto writer = startRun(1, [&](const QString &) { return ++calls, int(VolumeInfo::CdRom); });
    EXPECT_TRUE(writer->folderChanged(QStringLiteral("0:"), false).isEmpty());
    writer->verdict(QStringLiteral("fine"), QStringLiteral("track5"), QStringLiteral("CDDA"), 98, 1);
    writer->folderEnded(QStringLiteral("0:"), QString(), QStringLiteral("track5|CDDA|98%"));
    EXPECT_TRUE(writer->folderChanged(music, false).isEmpty());
    writer->finished(QDateTime::currentDateTime(), QDateTime::currentDateTime());
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(QFile::exists(logOf(music)));
}

TEST_F(RunLogWriterTest, FolderLogThatCannotBeCreatedIsSaidOnceAndOffForThatFolderOnly)
{
    const QString blocked = dir.filePath(QStringLiteral("Music/Blocked/"));
    const QString linked = dir.filePath(QStringLiteral("Music/Linked/"));
    const QString target = dir.filePath(QStringLiteral("precious.txt"));
    // Two obstacles for the log's name: a directory, and a symbolic link to a file the user wants
    // to keep. The link must be neither followed nor replaced.
    ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("kestrelmarch.log")));
    ASSERT_TRUE(QDir().mkpath(linked));
    writeAll(target, "keep me");
    ASSERT_TRUE(QFile::link(target, logOf(linked)));

    auto writer = startRun(8);
    QStringList said;
    for (const QString &folder : {blocked, linked}) {
        said += writer->folderChanged(folder, false);
        writer->verdict(QStringLiteral("fine"), QStringLiteral("a.wav"), QStringLiteral("CDDA"), 90, 1);
        writeFolder(*writer, music, {{QStringLiteral("m.wav"), QStringLiteral("CDDA"), 90}}, QString(),
                    QStringLiteral("m.wav|CDDA|90%"));
        // The second visit, after another folder in between. The writer has to remember the
        // failure for this folder, or the message would come twice and said would hold four lines.
        said += writer->folderChanged(folder, true);
        writer->verdict(QStringLiteral("fine"), QStringLiteral("b.wav"), QStringLiteral("CDDA"), 90, 2);
        writer->folderEnded(folder, QStringLiteral("90.00"), QStringLiteral("a.wav|CDDA|90%\rb.wav|CDDA|90%"));
    }
    writer->finished(QDateTime::currentDateTime(), QDateTime::currentDateTime());

    ASSERT_EQ(said.size(), 2) << said.join(u'\n').toStdString();
    EXPECT_TRUE(said[0].startsWith(QStringLiteral("File I/O error! ") + logOf(blocked)));
    EXPECT_TRUE(said[1].startsWith(QStringLiteral("File I/O error! ") + logOf(linked)));
    // These failures are returned by folderChanged, so they must not be queued for takeError as
    // well.
    EXPECT_TRUE(errorsOf(*writer).isEmpty());
    EXPECT_EQ(readAll(target), QByteArray("keep me"));
    EXPECT_TRUE(QFileInfo(logOf(linked)).isSymLink());
    // The folder between them still got its log, and results.log names both failures.
    EXPECT_EQ(verifyLogFile(logOf(music)), LogCheck::Valid);
    const QByteArray log = readAll(resultsLog());
    EXPECT_TRUE(log.contains(QFile::encodeName(said[0]) + "\r\n"));
    EXPECT_TRUE(log.contains(QFile::encodeName(said[1]) + "\r\n"));
}

namespace {

// Lets the process write files up to a size only, as a full disk would.
class FileSizeLimit
{
public:
    // The limit holds for the whole process and so for both logs. A write beyond it raises
    // SIGXFSZ, which ends the process by default; once the signal is ignored, the write fails with
    // an error instead.
    explicit FileSizeLimit(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit limit = m_saved;
        // Only the soft limit is lowered. The hard one stays, so the destructor may raise the soft
        // limit again without special rights.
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
    // The run starts before the limit applies, so results.log already holds its title and start
    // lines.
    auto writer = startRun(6);
    {
        // The header fits; the result lines do not, and neither does results.log's note.
        const FileSizeLimit limit(englishHeaderBytes().size() + 30);
        writeFolder(*writer, music, threeResults, QStringLiteral("58.50"), threeSummary);
    }
    EXPECT_FALSE(writer->folderLogOpen());
    // A log cut off halfway is deleted, not left behind without its checksum.
    EXPECT_FALSE(QFile::exists(logOf(music)));
    const QStringList errors = errorsOf(*writer);
    ASSERT_EQ(errors.size(), 2) << errors.join(u'\n').toStdString();
    // Both files are named, each once.
    EXPECT_EQ(errors.filter(QStringLiteral("File I/O error! ") + logOf(music)).size(), 1);
    EXPECT_EQ(errors.filter(QStringLiteral("File I/O error! ") + resultsLog()).size(), 1);
    // The next folder is logged again, and nothing more is said.
    const QString next = dir.filePath(QStringLiteral("Music/"));
    // The limit ended with the block above, so this folder can be written in full. The failure
    // must not have turned folder logs off for good.
    writeFolder(*writer, next, threeResults, QStringLiteral("58.50"), threeSummary);
    writer->finished(QDateTime::currentDateTime(), QDateTime::currentDateTime());
    EXPECT_EQ(verifyLogFile(logOf(next)), LogCheck::Valid);
    EXPECT_TRUE(errorsOf(*writer).isEmpty());
}

TEST_F(RunLogWriterTest, ResultsLogWriteErrorIsReportedOnce)
{
    auto writer = makeWriter();
    ASSERT_TRUE(writer->openResultsLog());
    {
        // 20 bytes more than the file holds now. The "Started at" line alone is longer, so writing
        // fails from the start of the run, and the entries and finished after it must add no
        // further error.
        const FileSizeLimit limit(QFileInfo(resultsLog()).size() + 20);
        writer->runStarted(QDateTime::currentDateTime(), 3);
        for (int i = 1; i <= 3; ++i)
            writer->entryStarted(i, QStringLiteral("/m/a.wav"));
        writer->finished(QDateTime::currentDateTime(), QDateTime::currentDateTime());
    }
    EXPECT_FALSE(writer->resultsLogOpen());
    const QStringList errors = errorsOf(*writer);
    ASSERT_EQ(errors.size(), 1) << errors.join(u'\n').toStdString();
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("File I/O error! ") + resultsLog()));
}
