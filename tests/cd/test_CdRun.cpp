// Check runs over CD tracks of a disc image, from START to the finish: the real CD library,
// the real analyzer, the real run logs.

#include "CDRipIntf.h"
#include "CheckRun.h"
#include "DiscImages.h"
#include "EngineTestSupport.h"
#include "LogTestSupport.h"
#include "MessageList.h"
#include "Options.h"
#include "Queue.h"
#include "QueueRules.h"
#include "RunLogWriter.h"
#include "TrackRipper.h"
#include "VolumeInfo.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <functional>

using namespace testsupport;

namespace {

QString S(const char *text)
{
    return QString::fromUtf8(text);
}

// The window as the run and the rip see it: the event log, the results list, the rip bar,
// and one message pump per chunk.
class WindowRecorder : public EventLogHost, public RipHost
{
public:
    // Each row is stored as the number of its kind, a colon and its text, so one string comparison
    // checks both.
    QStringList results; // "kind:text"
    std::vector<int> ripBar;
    int pumps = 0;
    std::function<void(int)> onPump;

    // Both bases declare LogEvent, so this one override takes the lines of the run and of the rip.
    // They land in the same events list, which is what lets the tests compare their order.
    void LogEvent(const QString &text) override { EventLogHost::LogEvent(text); }
    void clearResults() override { results.clear(); }
    void addResult(const QString &text, ItemKind kind) override
    {
        results << QString::number(int(kind)) + u':' + text;
    }
    void setRipProgress(int percent) override { ripBar.push_back(percent); }
    void processMessages() override
    {
        ++pumps;
        // The hook runs before RipHost's own pump, so an event it posts is delivered within this
        // same pump and not one chunk later.
        if (onPump)
            onPump(pumps);
        RipHost::processMessages();
    }
};

// The fixture wires a whole check run by hand. Members are destroyed in reverse order, so the run
// goes before the logs, the ripper, the library, the window and the queue it was given, and the
// temporary folder goes last. Keep that order when adding a member.
class CdRun : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString app;
    MessageList messages;
    Options options;
    Queue queue;
    WindowRecorder window;
    DiscImage disc;
    std::unique_ptr<CDRipIntf> cd;
    std::unique_ptr<TrackRipper> ripper;
    std::unique_ptr<RunLogWriter> logs;
    std::unique_ptr<CheckRun> run;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        app = makeProgramFolder(dir.path(), {});
        QDir().mkpath(app + S("Codecs/Analyzer"));
        // The real analyzer program is copied in, so the verdicts below come from the ripped sound
        // and not from a script that echoes a fixed line.
        ASSERT_TRUE(QFile::copy(S(KM_TEST_APPDIR "/Codecs/Analyzer/auCDtect.exe"),
                                app + S("Codecs/Analyzer/auCDtect.exe")));
        // Two tracks long enough for the analyzer to judge (it wants 10 seconds).
        disc = makeDiscImage(dir.path(), S("disc"),
                             {{ImageTrack::Audio, 825, S("pluck C3 pluck E3 pluck G3 dither")},
                              {ImageTrack::Audio, 825, S("pinknoise")}});
        // Drive 0 holds the image. Drive 1 points at a CUE file that is never made, which gives
        // the tests a drive without a disc.
        installCdLibrary(app, {disc.cuePath, dir.filePath(S("gone.cue"))}, {S("Test Disc")});
        cd = std::make_unique<CDRipIntf>(app + S("CDRip3.dll"));
        cd->start();
        ASSERT_TRUE(cd->CDRipReady());
        ripper = std::make_unique<TrackRipper>(*cd, messages, app, window);
        logs = std::make_unique<RunLogWriter>(
            messages, options, app, [] { return logtest::englishHeader(); },
            [](const QString &folder) { return VolumeInfo::of(folder).driveType; },
            [](const QString &folder) { return ShortenPath(folder, 1, true); });
        run =
            std::make_unique<CheckRun>(window, options, queue, messages, *logs, app, S("2.0 test"));
        // The run gets a plain pointer; the fixture keeps owning the ripper.
        run->setTrackRip(ripper.get());
    }
    // An entry is "drive:track.cda" with the drive counted from 0, while its display text counts
    // drives from 1: "0:1.cda" is shown as "CD1:\Track1.cda".
    void enqueue(const char *entry) { queue.append(entryDisplayText(S(entry)), S(entry)); }
    QString resultsLog() const { return QString::fromUtf8(readAll(app + S("results.log"))); }
    bool tempExists() const { return QFile::exists(app + S("temp.wav")); }
};

} // namespace

// The click returns only when the run is over, so everything after it looks at the finished state:
// events, results, log file, empty queue and no temp.wav left.
TEST_F(CdRun, TwoTracksRippedAndJudged)
{
    enqueue("0:1.cda");
    enqueue("0:2.cda");
    run->StartBtnClick();

    for (const char *line :
         {"Currently processing: track 1 in drive Test Disc",
          "Currently processing: track 2 in drive Test Disc", "  Track ripped successfully"})
        EXPECT_TRUE(window.events.contains(S(line))) << line;
    // filter() keeps the lines that contain the text, so a size of 2 means one conclusion for each
    // track, whatever the percentage is.
    EXPECT_EQ(window.events.filter(S("  Conclusion: this track is CDDA with probability")).size(),
              2)
        << window.events.join(u'\n').toStdString();
    ASSERT_EQ(window.results.size(), 5); // two tracks, then the album of drive 0
    EXPECT_TRUE(window.results[0].startsWith(S("0:track1: CDDA (")));
    EXPECT_TRUE(window.results[1].startsWith(S("0:track2: CDDA (")));
    EXPECT_TRUE(window.results[3].startsWith(S("3:Summary (CD): ")));

    const QString log = resultsLog();
    // The rip's message must follow directly under the track's heading, with CRLF line ends in the
    // file.
    EXPECT_TRUE(
        log.contains(S(" -===- track 1 in drive Test Disc\r\n  Track ripped successfully\r\n")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(S(" -===- track 2 in drive Test Disc\r\n")));
    EXPECT_FALSE(tempExists());
    EXPECT_TRUE(queue.QueuePaths().isEmpty());
    EXPECT_FALSE(run->Running);
    // The rip bar followed each track's four chunks to the end.
    EXPECT_EQ(window.pumps, 8);
    // A track of 825 sectors is copied in chunks of 223: three full ones and a last one of 156.
    // Two tracks make the 8 pumps above.
    EXPECT_EQ(window.ripBar.back(), 100);
}

// A rip that fails stops the whole run: the good second track is not tried, and both entries stay
// in the queue.
TEST_F(CdRun, AFailedRipEndsTheRunThroughItsAbortPath)
{
    struct Case
    {
        const char *entry;
        // The last line is the message the order check and the results.log check use, so put the
        // rip's closing message last.
        QStringList lines;
    };
    // A track that is not a number ends like a track number beyond the disc. A drive index beyond
    // the installed drives ends like a drive whose image is missing.
    const Case cases[] = {
        {"0:99.cda",
         {S("Error: bad track number"), S("  Error: encountered some error(s) during ripping")}},
        {"0:x.cda",
         {S("Error: bad track number"), S("  Error: encountered some error(s) during ripping")}},
        {"7:1.cda", {S("  Error: no disc in drive")}},
        {"1:1.cda", {S("  Error: no disc in drive")}}, // an image that is gone
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry);
        // The run before left its two entries queued, so each case has to empty the queue first.
        queue.clear();
        enqueue(c.entry);
        enqueue("0:2.cda");
        run->StartBtnClick();
        for (const QString &line : c.lines)
            EXPECT_TRUE(window.events.contains(line)) << window.events.join(u'\n').toStdString();
        // "Process aborted!" follows the rip's own message.
        EXPECT_GT(window.events.indexOf(messages.CustomMsg(54)),
                  window.events.indexOf(c.lines.last()));
        EXPECT_TRUE(resultsLog().contains(c.lines.last() + S("\r\n")));
        EXPECT_TRUE(window.results.isEmpty());
        EXPECT_EQ(queue.QueuePaths(), (QStringList{S(c.entry), S("0:2.cda")}));
        EXPECT_FALSE(tempExists());
        EXPECT_FALSE(run->Running);
    }
}

// While a run is going, a click on START means abort. The run must end after one chunk with both
// entries still queued.
TEST_F(CdRun, AnAbortClickStopsTheRipAfterItsChunk)
{
    enqueue("0:1.cda");
    enqueue("0:2.cda");
    // The second click on START arrives while the first chunk is being handled.
    window.onPump = [this](int n) {
        // The click is posted, not called directly, so it arrives through the message pump as a
        // user's click would. Only pump 1 posts it.
        if (n == 1)
            QMetaObject::invokeMethod(
                qApp, [this] { run->StartBtnClick(); }, Qt::QueuedConnection);
    };
    run->StartBtnClick();
    EXPECT_EQ(window.pumps, 1);
    EXPECT_EQ(window.ripBar.back(), 0);
    // indexOf gives -1 for a line that isn't there, so this comparison alone would pass without
    // the "user abort" line. The next check rules that out.
    EXPECT_GT(window.events.indexOf(messages.CustomMsg(54)),
              window.events.indexOf(S("  Error: user abort")));
    EXPECT_GE(window.events.indexOf(S("  Error: user abort")), 0);
    // A count of 1 shows that the second click did not start the run over.
    EXPECT_EQ(window.events.count(S("Currently processing: track 1 in drive Test Disc")), 1);
    EXPECT_EQ(queue.QueuePaths(), (QStringList{S("0:1.cda"), S("0:2.cda")}));
    EXPECT_EQ(queue.QueueList(), (QStringList{S("CD1:\\Track1.cda"), S("CD1:\\Track2.cda")}));
    EXPECT_FALSE(tempExists());
    EXPECT_FALSE(run->Running);
}

// The run looks for the library file itself: the fixture has already loaded the library, yet START
// refuses once the file is removed from the program folder.
TEST_F(CdRun, StartWantsTheCdLibraryTheLoaderLoads)
{
    EXPECT_STREQ(ProgramFolder::RequiredItems[0].item, CDRipIntf::LibraryFileName);
    ASSERT_TRUE(QFile::remove(app + S("CDRip3.dll")));
    enqueue("0:1.cda");
    run->StartBtnClick();
    // The whole event list is compared, so the refusal must be the only line, and nothing of the
    // queue may have been processed.
    EXPECT_EQ(window.events, QStringList{S("CDRip3.dll not found!")});
    EXPECT_EQ(queue.QueuePaths(), QStringList{S("0:1.cda")});
}
