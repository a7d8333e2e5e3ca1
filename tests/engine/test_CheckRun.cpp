// The check run from START to its finish, headless: a recorder RunHost, real decoder
// bridges, analyzer scripts that print verdicts in turn (or sleep, or hang), and the real
// analyzer on files made with sox and flac.
#include "CheckRun.h"
#include "EngineTestSupport.h"
#include "LocalPath.h"
#include "MessageList.h"
#include "Options.h"
#include "ProgressTexts.h"
#include "Queue.h"
#include "QueueRules.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;

namespace {

QString S(const char *text)
{
    return QString::fromUtf8(text);
}

// Records what the run shows; hooks let a test click START (abort) at a chosen wait.
class RecordingHost : public RunHost
{
public:
    // Emptied through clearEventLog, so after several clicks in one test it holds the lines of the
    // latest run alone. That is why tests can compare the whole list.
    QStringList events;    // the event log as it stands
    // The number before the colon is the ItemKind. The expectations below use 0 for CDDA, 1 for
    // MPEG, 2 for ERROR, 3 for an album summary and 255 for an empty spacer line.
    QStringList results;   // SumList lines, "kind:text"
    QStringList calls;     // control changes in order
    QList<int> queueSizes; // QueuePaths size at each repaint
    QStringList trayHints;
    QString status;
    // Must be set before the first run, because repaint() reads it without a check; SetUp does so.
    Queue *queue = nullptr;
    bool controlsEnabled = true;
    bool startEnabled = true;
    QString startCaption = S("START");
    bool timerRunning = false;
    bool waitingActive = false;
    // Counts over the whole life of the host and is not reset between runs, so an abort "at wait
    // 1" works only for the first run of a test.
    int waits = 0;
    bool tray = false;
    bool shutdown = false;
    std::function<void(int wait)> onWait; // called when the n-th wait (from 1) begins

    void LogEvent(const QString &text) override { events << text; }
    void clearEventLog() override { events.clear(); }
    void clearResults() override { results.clear(); }
    void addResult(const QString &text, ItemKind kind) override
    {
        results << QString::number(int(kind)) + u':' + text;
    }
    // Enabling the controls also brings START back, but disabling them leaves startEnabled as it
    // was: during a run START is the button that aborts, with its own switch in setStartEnabled.
    void setControlsEnabled(bool on) override
    {
        controlsEnabled = on;
        if (on)
            startEnabled = true;
        calls << (on ? S("enable controls") : S("disable controls"));
    }
    void setStartCaption(const QString &c) override
    {
        startCaption = c;
        calls << S("caption ") + c;
    }
    void setStartEnabled(bool on) override { startEnabled = on; }
    void setStatus(const QString &t) override { status = t; }
    void startTimer() override { timerRunning = true; }
    void stopTimer() override { timerRunning = false; }
    void setProgress(int pos, int max) override { calls << QStringLiteral("PB %1/%2").arg(pos).arg(max); }
    void setProgressVisible(bool v) override { calls << (v ? S("PB shown") : S("PB hidden")); }
    void setWaitingEnabled(bool on) override { calls << (on ? S("waiting on") : S("waiting off")); }
    // Counts only the calls that begin a wait; the call that ends one just updates the flag. The
    // hook runs inside this call, before the wait itself goes on.
    void setWaitingActive(bool active) override
    {
        waitingActive = active;
        if (active) {
            ++waits;
            if (onWait)
                onWait(waits);
        }
    }
    void repaint() override { queueSizes << int(queue->QueuePaths().size()); }
    void setTrayHint(const QString &t) override { trayHints << t; }
    bool inTray() const override { return tray; }
    void showTrayBalloon(const QString &title, const QString &text, int ms) override
    {
        calls << QStringLiteral("balloon %1|%2|%3").arg(title, text).arg(ms);
    }
    bool shutdownTicked() const override { return shutdown; }
    void showShutdownCountdown() override { calls << S("countdown"); }
};

// An analyzer that prints the n-th line of verdicts.txt at its n-th call and notes the file
// it was given in analysed.txt.
const QByteArray VerdictsInTurn =
    "d=$(dirname \"$0\")\n"
    "n=$(cat \"$d/count\" 2>/dev/null || echo 0); n=$((n+1)); echo $n > \"$d/count\"\n"
    "printf '%s\\n' \"$2\" >> \"$d/analysed.txt\"\n"
    "echo 'Analyzing...  50%'\n"
    "sed -n \"${n}p\" \"$d/verdicts.txt\"\n";

// Gives each test its own temporary folder, program folder, queue and recorders. StartBtnClick
// returns only when the run is over, so a test sets up files and queue, clicks once and then reads
// what the recorders hold.
class Run : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString app;
    MessageList messages;
    Options options;
    Queue queue;
    RecordingLogs logs;
    RecordingHost host;
    // Declared last, so it is destroyed first, while the host, options, queue, messages and logs
    // it was built with still exist.
    std::unique_ptr<CheckRun> run;

    void SetUp() override
    {
        host.queue = &queue;
        makeApp(VerdictsInTurn);
    }
    // A test may call this again to swap the analyzer: the script is overwritten, while bridges
    // already in place stay, because QFile::copy does not replace a file. The CheckRun is a new
    // object each time, so settings such as setDecoderGrace or setTrackRip have to come after this
    // call.
    void makeApp(const QByteArray &analyzer)
    {
        app = makeProgramFolder(dir.path(), analyzer);
        run = std::make_unique<CheckRun>(host, options, queue, messages, logs, app, S("2.0 test"));
        // A short grace in milliseconds keeps the tests that kill a process quick.
        run->setKillGrace(300);
    }
    // Line n answers the n-th start of the analyzer, not the n-th queue entry: entries that fail
    // before the analysis use up no line. The script's counter file is left alone here, so a
    // second run in the same test goes on counting unless the test removes it.
    void verdicts(const QStringList &lines)
    {
        writeFile(app + S("Codecs/Analyzer/verdicts.txt"), lines.join(u'\n').toUtf8() + "\n");
    }
    // An empty name gives the music folder itself with a slash at its end. A trailing slash is
    // also what marks a queue entry as a folder.
    QString music(const char *relative) const { return dir.filePath(S("music/") + S(relative)); }
    void wav(const char *relative, double seconds = 0.1) { makeWav(music(relative), seconds); }
    void flac(const char *relative)
    {
        const QString src = dir.filePath(S("src.wav"));
        makeWav(src, 0.1);
        // makeWav creates its target folder itself, but makeFlac does not, so the folder is made
        // here before flac writes into it.
        QDir().mkpath(music(relative).section(u'/', 0, -2));
        makeFlac(src, music(relative));
    }
    void enqueue(const QString &entry) { queue.append(entryDisplayText(entry), entry); }
    // Collects over all runs of a test, and is empty when the analyzer was never started. The text
    // is decoded as UTF-8, so a test with names in other bytes has to read the file raw.
    QStringList analysed() const
    {
        return QString::fromUtf8(readAll(app + S("Codecs/Analyzer/analysed.txt"))).split(u'\n', Qt::SkipEmptyParts);
    }
    // Every end of a run leaves the window usable.
    void expectIdle()
    {
        EXPECT_FALSE(run->Running);
        EXPECT_FALSE(run->AbortReq);
        EXPECT_FALSE(run->AnalyzerRunning);
        EXPECT_TRUE(host.controlsEnabled);
        EXPECT_TRUE(host.startEnabled);
        EXPECT_EQ(host.startCaption, S("START"));
        EXPECT_FALSE(host.timerRunning);
        EXPECT_FALSE(host.waitingActive);
        // The test with the undeletable temp file leaves temp.wav behind, so it checks the flags
        // itself instead of calling expectIdle.
        EXPECT_FALSE(QFile::exists(app + S("temp.wav")));
    }
    // QueueList shows exactly the rebuilt texts of QueuePaths.
    void expectQueueInStep()
    {
        // Compares the two parallel lists of the queue, paths and shown texts, which an abort has
        // to put back together.
        QStringList shown;
        for (const QString &e : queue.QueuePaths())
            shown << rebuiltDisplayText(e);
        EXPECT_EQ(queue.QueueList(), shown);
    }
    // Clicks START (the abort) from inside the n-th wait, after delayMs.
    void abortAtWait(int n, int delayMs = 0)
    {
        // The click is posted through a timer instead of being made in the hook, so it arrives
        // from the event loop while the run is waiting, as a user's click would. With a delay of 0
        // it comes at the next pass of the loop. The count never repeats, so the hook fires at
        // most once.
        host.onWait = [this, n, delayMs](int wait) {
            if (wait == n)
                QTimer::singleShot(delayMs, qApp, [this] { run->StartBtnClick(); });
        };
    }
};

} // namespace

// The checks before a run come in a fixed order: file types first, then the six program files. A
// refusal clears both lists on screen but touches no control, queue entry or log.
TEST_F(Run, RefusalsAtStart)
{
    // The file does not exist, which must not matter here, since every refusal in this test comes
    // before the queue is looked at.
    enqueue(S("/nowhere/a.wav"));
    options.OpAudioAPE = options.OpAudioFLAC = options.OpAudioWAV = options.OpAudioSHN =
        options.OpAudioPAC = false;
    // A leftover line from an earlier run shows that the results are cleared even when the run is
    // refused.
    host.results << S("old line");
    run->StartBtnClick();
    EXPECT_EQ(host.events, QStringList{S("No filetypes selected! Check the options!")});
    EXPECT_TRUE(host.results.isEmpty());
    EXPECT_TRUE(host.calls.isEmpty()); // no control was touched
    // One ticked type gets past the first check. The decoders of the unticked types are still
    // demanded, as the loop below shows with only WAV on.
    options.OpAudioWAV = true;

    // Pairs with texts by index, in the order in which the run looks for the files.
    const char *items[] = {"CDRip3.dll", "Codecs/APE/MAC.EXE", "Codecs/FLAC/FLAC.EXE",
                           "Codecs/SHN/Shortn32.EXE", "Codecs/LPAC/lpac.exe",
                           "Codecs/Analyzer/auCDtect.exe"};
    const char *texts[] = {"CDRip3.dll not found!",
                           "Monkey's audio encoder/decoder not found (MAC.EXE)!",
                           "FLAC encoder/decoder not found (FLAC.EXE)!",
                           "SHN encoder/decoder not found (Shortn32.EXE)!",
                           "LPAC encoder/decoder not found (LPAC.EXE)!",
                           "CD records authenticity detector not found (AUCDTECT.EXE)!"};
    // Removed from the last to the first: each time only the first missing one is named.
    for (int i = 5; i >= 0; --i) {
        // Removed files stay away, so the missing set grows. At i = 4 both lpac.exe and
        // auCDtect.exe are gone, and the message must name lpac.exe, the earlier one in the list.
        ASSERT_TRUE(QFile::remove(app + S(items[i])));
        run->StartBtnClick();
        EXPECT_EQ(host.events, QStringList{S(texts[i])}) << items[i];
    }
    EXPECT_TRUE(host.calls.isEmpty());
    EXPECT_EQ(queue.QueuePaths(), QStringList{S("/nowhere/a.wav")});
    EXPECT_TRUE(logs.calls.isEmpty());
}

// Three runs in one test, each stopped after the controls were already disabled, so each must also
// bring the window back to idle.
TEST_F(Run, RefusalsAfterTheScan)
{
    // A queued folder that vanished: message 27, the queue as it was.
    enqueue(music("gone/"));
    // A second entry after the failing one shows that the whole queue is restored, not just the
    // folder that could not be read. A missing plain file is no scan error; it ends later as an
    // ERROR result.
    enqueue(S("/x/a.wav"));
    const QStringList before = queue.QueuePaths();
    run->StartBtnClick();
    EXPECT_EQ(host.events.last(), S("Some kind of error happened during enumerating files!"));
    EXPECT_EQ(queue.QueuePaths(), before);
    expectIdle();

    // A folder without matching files: message 30, the queue empty.
    queue.clear();
    QDir().mkpath(music("empty"));
    // The folder has to hold a file of a type that is not checked, so that the scan has something
    // to pass over.
    writeFile(music("empty/notes.txt"), "x");
    enqueue(music("empty/"));
    run->StartBtnClick();
    EXPECT_EQ(host.events, QStringList{S("No files found!")});
    EXPECT_TRUE(queue.QueuePaths().isEmpty());
    expectIdle();

    // results.log cannot be opened: message 33, the rebuilt entries stay, nothing handled.
    wav("a.wav");
    enqueue(music("a.wav"));
    logs.openOk = false;
    run->StartBtnClick();
    EXPECT_EQ(host.events, QStringList{S("Can't create / append logfile! Please try deleting the results.log file manually!")});
    EXPECT_EQ(queue.QueuePaths(), QStringList{music("a.wav")});
    // The list covers all three runs, so a single "open" also proves that the first two ended
    // before the log was opened.
    EXPECT_EQ(logs.calls, QStringList{S("open")});
    expectIdle();
}

// Follows five entries through every recorder: two WAVs read in place, two FLACs decoded to
// temp.wav, and one FLAC that cannot be decoded.
TEST_F(Run, MixedFolderFromStartToFinish)
{
    wav("Album/01 one.wav");
    flac("Album/02 two.flac");
    // The leading dash and the capital extension check that the name is not taken for an option
    // and that the type is matched without regard to case.
    flac("Album/03 -three.FLAC");
    writeFile(music("Album/04 broken.flac"), "not a flac");
    wav("Other/x.wav");
    enqueue(music("Album/"));
    enqueue(music("Other/x.wav"));
    // Four verdicts for five entries: 04 broken.flac fails in the decoder and never reaches the
    // analyzer, so the fourth line goes to x.wav.
    verdicts({S("This track looks like CDDA with probability 97%"),
              S("This track looks like CDDA with probability 95%"),
              S("This track looks like MPEG with probability 80%"),
              S("Could not qualify")});
    // Has to be set before the click, since the balloon at the end is expected only for a window
    // in the tray.
    host.tray = true;
    const QString temp = app + S("temp.wav");

    run->StartBtnClick();

    // The entries in run order, each analysed from the right file.
    EXPECT_EQ(analysed(), (QStringList{music("Album/01 one.wav"), temp, temp, music("Other/x.wav")}));
    // An MPEG verdict counts with its complement and an ERROR is left out: (97 + 95 + (100 - 80))
    // / 3 = 70.67. The folder Other has one entry and no usable verdict, so it gets no summary.
    EXPECT_EQ(host.results,
              (QStringList{S("0:01 one.wav: CDDA (97%)"), S("0:02 two.flac: CDDA (95%)"),
                           S("1:03 -three.FLAC: MPEG (80%)"), S("2:04 broken.flac: ERROR"),
                           S("255:"), S("3:Summary (Album): 70.67% CDDA"), S("255:"),
                           S("2:x.wav: ERROR")}));
    const QString extractError = S("  Error while extracting! Check your rights, free some space if needed and ensure the file is valid.");
    // Ends at the entry of x.wav. The two empty lines after the failed extraction are one that
    // closes the entry and one that precedes the album line.
    const QStringList expected = {
        S("Currently processing: ") + music("Album/01 one.wav"),
        S("  Conclusion: this track is CDDA with probability 97%"),
        QString(),
        S("Currently processing: ") + music("Album/02 two.flac"),
        S("  Extracted successfully"),
        S("  Conclusion: this track is CDDA with probability 95%"),
        QString(),
        S("Currently processing: ") + music("Album/03 -three.FLAC"),
        S("  Extracted successfully"),
        S("  Conclusion: this track is MPEG with probability 80%"),
        QString(),
        S("Currently processing: ") + music("Album/04 broken.flac"),
        extractError,
        QString(),
        QString(),
        S("This album (Album) seems to be CDDA with probability 70.67%"),
        S("Currently processing: ") + music("Other/x.wav"),
        S("  Conclusion: could not qualify the source of this track"),
        QString(),
    };
    // Guards the fixed indexes below: three lines before the expected block, the block itself and
    // at least the closing "Finished at" line.
    ASSERT_GE(host.events.size(), 4 + expected.size());
    EXPECT_TRUE(host.events[0].startsWith(S("Started at: ")));
    EXPECT_EQ(host.events[1], S("5 files found"));
    // The block starts at index 3; the line at index 2 is not compared.
    EXPECT_EQ(host.events.mid(3, expected.size()), expected);
    EXPECT_TRUE(host.events.last().startsWith(S("Finished at: ")));
    EXPECT_TRUE(host.events.last().contains(S("(operation time: 0:00.")));

    // The queue emptied entry by entry; the bar two steps an entry, one for the failure.
    EXPECT_EQ(host.queueSizes, (QList<int>{4, 3, 2, 1, 0}));
    EXPECT_TRUE(queue.QueuePaths().isEmpty());
    EXPECT_TRUE(queue.QueueList().isEmpty());
    QStringList bar;
    for (const QString &c : host.calls)
        if (c.startsWith(S("PB ")))
            bar << c;
    // The maximum is two steps for each of the 5 entries. Four entries take both steps and the
    // failed one takes one, 4 * 2 + 1 = 9, so the bar is hidden at 9 of 10.
    QStringList expectedBar{S("PB 0/10"), S("PB shown")};
    for (int p = 1; p <= 9; ++p)
        expectedBar << QStringLiteral("PB %1/10").arg(p);
    expectedBar << S("PB hidden");
    EXPECT_EQ(bar, expectedBar);
    EXPECT_EQ(host.trayHints.first(), S("Kestrelmarch [0.00%]"));
    EXPECT_EQ(host.trayHints[1], S("Kestrelmarch [10.00%]"));
    // The closing hint is a fixed 100%, without decimals and although the bar stopped at 9 of 10.
    // After it the hint goes back to the program's title.
    EXPECT_EQ(host.trayHints.mid(host.trayHints.size() - 2),
              (QStringList{S("Kestrelmarch [100%]"), S("Kestrelmarch 2.0 test")}));
    EXPECT_TRUE(host.calls.contains(S("balloon Kestrelmarch 2.0 test|The process finished! Clicking this hint makes the main window visible.|5000")));
    EXPECT_EQ(host.calls.first(), S("disable controls"));
    EXPECT_TRUE(host.status.isEmpty());
    expectIdle();

    // The file logs heard every event in order.
    EXPECT_EQ(logs.calls.mid(0, 4), (QStringList{S("open"), S("started 5"), S("folder ") + music("Album/"),
                                                 S("entry 1 ") + music("Album/01 one.wav")}));
    EXPECT_TRUE(logs.calls.contains(S("extraction failed 04 broken.flac 4")));
    // The recorder turns the carriage returns between the tracks into semicolons. The failed track
    // stays in this summary with -1%, although the mean in brackets leaves it out.
    EXPECT_TRUE(logs.calls.contains(S("folder ended ") + music("Album/") +
                                    S(" [70.67] 01 one.wav|CDDA|97%;02 two.flac|CDDA|95%;03 -three.FLAC|MPEG|80%;04 broken.flac|ERROR|-1%")));
    EXPECT_EQ(logs.calls.last(), S("finished"));
    // Only the two decoded FLACs leave a temp file to delete; the two WAV entries end with "wav
    // ended" instead and their files are not touched.
    EXPECT_EQ(logs.calls.count(S("temp deleted")), 2);
    EXPECT_EQ(logs.calls.count(S("wav ended")), 2);
}

TEST_F(Run, AbortWhileADecoderRunsLetsItFinish)
{
    // A decoder slow enough to be aborted: it sleeps, then writes the WAV.
    writeScript(app + S("Codecs/FLAC/FLAC.EXE"), "sleep 1\ncp \"$(dirname \"$0\")/../../../src.wav\" \"${3#--output-name=}\"\n");
    // The script climbs three folders from Codecs/FLAC, which leads to the temporary folder, so
    // the fixture has to lie there under this name.
    makeWav(dir.filePath(S("src.wav")), 0.1);
    // The content does not matter, since the scripted decoder never reads its input.
    writeFile(music("a.flac"), "x");
    writeFile(music("b.flac"), "x");
    enqueue(music("a.flac"));
    enqueue(music("b.flac"));
    verdicts({S("CDDA 99%")});
    // The decoder sleeps for a second, so a click 200 ms after the first wait begins finds it
    // still running.
    abortAtWait(1, 200);
    QElapsedTimer t;
    t.start();
    run->StartBtnClick();
    // The bound lies a little under the decoder's one second to allow for timer slack, and far
    // above the 200 ms at which the abort was asked for.
    EXPECT_GE(t.elapsed(), 900); // the decoder was left to finish
    EXPECT_TRUE(host.events.contains(S("Waiting for the decompression to complete...")));
    EXPECT_TRUE(host.events.contains(S("Process aborted!")));
    // The decoded WAV is complete by now, but after an abort it must not go on to the analyzer.
    EXPECT_TRUE(analysed().isEmpty());
    // The interrupted entry was already taken from the queue, so it has to return to the top,
    // ahead of b.flac.
    EXPECT_EQ(queue.QueuePaths(), (QStringList{music("a.flac"), music("b.flac")}));
    expectQueueInStep();
    EXPECT_TRUE(logs.calls.contains(S("aborted")));
    EXPECT_EQ(host.calls.count(S("caption Aborting...")), 1);
    expectIdle();
}

TEST_F(Run, AbortDuringADecoderThatNeverEndsStillEndsTheRun)
{
    // A decoder that ignores SIGTERM and never ends, with a child of its own.
    writeScript(app + S("Codecs/FLAC/FLAC.EXE"),
                "trap '' TERM\necho $$ >> \"$(dirname \"$0\")/pids\"\nsleep 600 &\necho $! >> \"$(dirname \"$0\")/pids\"\n"
                "while :; do sleep 1; done\n");
    writeFile(music("a.flac"), "x");
    enqueue(music("a.flac"));
    // Limits how long the run waits for the decoder after the abort. The script ignores SIGTERM,
    // so the run also has to go through the kill grace set in makeApp and finish with a signal
    // that cannot be trapped.
    run->setDecoderGrace(300);
    abortAtWait(1, 200);
    // Were the decoder never ended, the test fails instead of hanging.
    QTimer::singleShot(15000, qApp, [this] {
        for (qint64 pid : pidsIn(app + S("Codecs/FLAC/pids"), 2))
            ::kill(pid_t(pid), SIGKILL);
    });
    QElapsedTimer t;
    t.start();
    run->StartBtnClick();
    // Well below the 15 seconds of the rescue timer, so a run that ended only because the timer
    // killed the decoder fails here.
    EXPECT_LT(t.elapsed(), 8000);
    const int waiting = int(host.events.indexOf(S("Waiting for the decompression to complete...")));
    // indexOf gives -1 for a missing line, and the comparison below would then look at the start
    // of the log.
    ASSERT_GE(waiting, 0) << host.events.join(u'\n').toStdString();
    EXPECT_EQ(host.events.mid(waiting + 1, 2), (QStringList{S("Killing the process..."), S("Process aborted!")}));
    EXPECT_TRUE(host.events.last().startsWith(S("Finished at: ")));
    EXPECT_TRUE(logs.calls.contains(S("aborted")));
    EXPECT_EQ(queue.QueuePaths(), QStringList{music("a.flac")});
    expectIdle();
    // The decoder's whole group has gone.
    const QList<qint64> pids = pidsIn(app + S("Codecs/FLAC/pids"), 2);
    // One id is the shell's and one its sleep 600 child's. Ending the shell alone would leave the
    // child running, so both are checked.
    ASSERT_EQ(pids.size(), 2);
    for (qint64 pid : pids)
        EXPECT_TRUE(processEnds(pid)) << pid;
}

// Each entry here could hang or flood a reader: a FIFO without a writer blocks whoever opens it,
// and /dev/zero has no end. The run must turn them down by file type before anything opens them.
TEST_F(Run, EntriesThatAreNotRegularFilesEndAsExtractionErrorsWithoutADecoder)
{
    // Every decoder notes that it was started.
    for (const char *bridge : {"FLAC/FLAC.EXE", "APE/MAC.EXE", "SHN/Shortn32.EXE"})
        writeScript(app + S("Codecs/") + S(bridge), "echo started >> \"$(dirname \"$0\")/../started\"\n");
    QDir().mkpath(music(""));
    ASSERT_EQ(::mkfifo(LocalPath::encode(music("fifo.flac")).constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(LocalPath::encode(music("fifo.wav")).constData(), 0600), 0);
    // A folder with an audio extension, queued below without a trailing slash, so it is taken as a
    // file entry and not scanned.
    ASSERT_TRUE(QDir().mkpath(music("folder.ape")));
    // The link itself is harmless to look at; the check has to follow it to the device behind it.
    ASSERT_EQ(::symlink("/dev/zero", LocalPath::encode(music("zero.shn")).constData()), 0);
    // As the command line, the file dialog or a drop queue them: as files.
    for (const char *name : {"fifo.flac", "fifo.wav", "folder.ape", "zero.shn"})
        queue.append(S(name), music(name));
    run->StartBtnClick();
    // Four entries of one folder, yet no summary line, since none of them has a verdict to
    // average.
    EXPECT_EQ(host.results, (QStringList{S("2:fifo.flac: ERROR"), S("2:fifo.wav: ERROR"),
                                         S("2:folder.ape: ERROR"), S("2:zero.shn: ERROR")}));
    EXPECT_EQ(host.events.count(S("  ") + messages.CustomMsg(61)), 4) << host.events.join(u'\n').toStdString();
    // Each scripted decoder writes to the folder above its own, so this one file would show a
    // start of any of the three.
    EXPECT_FALSE(QFile::exists(app + S("Codecs/started")));
    EXPECT_TRUE(analysed().isEmpty());
    expectIdle();
}

TEST_F(Run, AbortWhileTheAnalyzerRunsEndsExactlyThatProcess)
{
    // exec replaces the shell, so the sleeping process has the very id that the run started, and
    // killing that one process is enough.
    makeApp("echo started\nexec sleep 30\n");
    // Another process of the analyzer's name, not started by the run, must survive.
    QProcess other;
    other.start(app + S("Codecs/Analyzer/auCDtect.exe"), {});
    // Waits until the bystander runs; otherwise its state at the end would prove nothing.
    ASSERT_TRUE(other.waitForStarted());
    wav("a.wav");
    wav("b.wav");
    enqueue(music("a.wav"));
    enqueue(music("b.wav"));
    abortAtWait(1, 200);
    QElapsedTimer t;
    t.start();
    run->StartBtnClick();
    // The analyzer would sleep for 30 seconds, so an end within 5 means that it was killed.
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_TRUE(host.events.contains(S("Killing the process...")));
    // The last line is the finish time, so the abort message is the one before it.
    EXPECT_EQ(host.events.mid(host.events.size() - 2, 1), QStringList{S("Process aborted!")});
    EXPECT_TRUE(host.results.isEmpty()); // the aborted entry has no result
    EXPECT_EQ(queue.QueuePaths(), (QStringList{music("a.wav"), music("b.wav")}));
    expectQueueInStep();
    EXPECT_EQ(other.state(), QProcess::Running);
    other.kill();
    other.waitForFinished();
    expectIdle();
}

TEST_F(Run, AbortDuringTheScan)
{
    // Fifty small folders give the scan enough work for the click to land inside it.
    for (int i = 0; i < 50; ++i)
        wav(QStringLiteral("deep/%1/t.wav").arg(i).toUtf8().constData(), 0.01);
    enqueue(music("deep/"));
    // No delay: the first wait of this run belongs to the scan, and the click has to come before
    // the scan is over.
    abortAtWait(1);
    run->StartBtnClick();
    // An abort during the scan has no "Finished at" line and, as checked below, no call to the
    // logs, because the run had not begun yet.
    EXPECT_EQ(host.events.last(), S("Scan aborted"));
    // The folder entry comes back as it was queued, not as the files found so far.
    EXPECT_EQ(queue.QueuePaths(), QStringList{music("deep/")});
    EXPECT_TRUE(logs.calls.isEmpty());
    expectIdle();
}

TEST_F(Run, UndeletableTempFileEndsTheRunAfterThatEntry)
{
    // Root ignores ordinary permission bits, and for other users the immutable flag cannot be set,
    // so this test needs root and chattr.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs the immutable flag (root) to make temp.wav undeletable";
    // The decoder writes temp.wav and makes it undeletable.
    writeScript(app + S("Codecs/FLAC/FLAC.EXE"),
                "t=${3#--output-name=}\ncp \"$(dirname \"$0\")/../../../src.wav\" \"$t\"\nchattr +i \"$t\"\n");
    makeWav(dir.filePath(S("src.wav")), 0.1);
    for (const char *n : {"a.flac", "b.flac", "c.flac"}) {
        writeFile(music(n), "x");
        enqueue(music(n));
    }
    // The second verdict is there only for a run that wrongly went on to b.flac; the size of
    // analysed() below shows that it was not asked for.
    verdicts({S("CDDA 90%"), S("CDDA 91%")});
    run->StartBtnClick();
    // Taken off before any check can leave the test, since the temporary folder could not be
    // removed with an immutable file in it.
    QProcess::execute(S("chattr"), {S("-i"), app + S("temp.wav")});
    if (!host.events.contains(S("Couldn't delete tempfile for some reason!")))
        GTEST_SKIP() << "chattr +i is not allowed here";
    EXPECT_EQ(analysed().size(), 1);
    // Unlike an abort, this end does not put the current entry back: a.flac had its analysis, so
    // only the two untouched files remain.
    EXPECT_EQ(queue.QueuePaths(), (QStringList{music("b.flac"), music("c.flac")}));
    expectQueueInStep();
    EXPECT_FALSE(host.events.contains(S("Process aborted!")));
    EXPECT_TRUE(logs.calls.contains(S("temp not deleted")));
    EXPECT_FALSE(run->Running);
    EXPECT_TRUE(host.controlsEnabled);
}

// Every entry ends in an ERROR for a different reason, and none of them may stop the ones after
// it.
TEST_F(Run, OddEntriesAndLogErrorsStillReachTheFinish)
{
    wav("ok.wav");
    // A path to a .cda file is not the same as a CD track entry, which has the form
    // drive:track.cda as in 0:5.cda below.
    writeFile(music("track01.cda"), "a .cda file on disk");
    writeFile(music("notes.mp3"), "x");
    enqueue(music("track01.cda"));
    enqueue(music("notes.mp3"));
    enqueue(music("vanished.wav"));
    enqueue(S("0:5.cda")); // a CD track with no CD part attached
    enqueue(music("ok.wav"));
    // Only ok.wav reaches the analyzer. Its output still has the progress line with "50%", which
    // must not be read as a verdict.
    verdicts({QString()}); // the analyzer prints no verdict at all
    // takeError hands this text out once and then returns an empty string, so the event log may
    // show it only one time.
    logs.pendingError = S("Cannot write results.log: No space left on device");
    run->StartBtnClick();
    EXPECT_EQ(host.results, (QStringList{S("2:track01.cda: ERROR"), S("2:notes.mp3: ERROR"),
                                         S("2:vanished.wav: ERROR"), S("2:5.cda: ERROR"),
                                         S("2:ok.wav: ERROR")}));
    EXPECT_EQ(host.events.count(S("Cannot write results.log: No space left on device")), 1);
    EXPECT_TRUE(host.events.contains(S("  Conclusion: unknown error during analyzing")));
    EXPECT_TRUE(queue.QueuePaths().isEmpty());
    EXPECT_EQ(logs.calls.last(), S("finished"));
    expectIdle();
}

TEST_F(Run, NamesThatAreOptionsQuotesOrNotUtf8)
{
    // Made through their exact bytes; QTemporaryDir cannot remove such names, so the test does.
    const QByteArray folder = QFile::encodeName(music("Odd"));
    // The folder has a plain name and can be made through Qt; only the two file names need raw
    // system calls.
    QDir().mkpath(music("Odd"));
    const QString src = dir.filePath(S("s.wav")), srcFlac = dir.filePath(S("s.flac"));
    makeWav(src, 0.1);
    makeFlac(src, srcFlac);
    // The bytes e9 and ff do not form valid UTF-8 here, so neither name survives a plain
    // conversion to text and back. The dash, the quotes and the apostrophe test the way names are
    // passed to the programs.
    const QByteArray names[] = {folder + "/-caf\xe9 \"q\".flac", folder + "/it's \xff.wav"};
    // Hard links give the fixtures these names without sox or flac having to accept them. They
    // also share the data, so comparing s.flac at the end shows whether the queued FLAC was
    // written to.
    ASSERT_EQ(::link(QFile::encodeName(srcFlac).constData(), names[0].constData()), 0);
    ASSERT_EQ(::link(QFile::encodeName(src).constData(), names[1].constData()), 0);
    const QByteArray flacBefore = readAll(srcFlac);
    enqueue(music("Odd/"));
    verdicts({S("CDDA 93%"), S("MPEG 70%")});
    run->StartBtnClick();

    // Both were found, decoded or read in place, and analysed: the analyzer saw the WAV
    // entry's own bytes.
    EXPECT_EQ(host.results.mid(0, 2), (QStringList{S("0:-caf\uFFFD \"q\".flac: CDDA (93%)"),
                                                   S("1:it's \uFFFD.wav: MPEG (70%)")}));
    // Read as bytes, because decoding would replace the very bytes that are to be compared.
    const QByteArray seen = readAll(app + S("Codecs/Analyzer/analysed.txt"));
    // Only the WAV name can appear here; the FLAC is analysed from temp.wav.
    EXPECT_TRUE(seen.contains(names[1] + "\n")) << seen.toStdString();
    EXPECT_EQ(readAll(srcFlac), flacBefore);
    expectIdle();
    for (const QByteArray &n : names)
        ::unlink(n.constData());
}

namespace {

// A CD part for the tests: "rips" by copying a WAV made with sox into temp.wav.
class CopyingTrackRip : public TrackRip
{
public:
    QString source, temp;
    // Any value but 0 is returned as the result of the rip, and nothing is copied then.
    int failWith = 0;
    QString driveName(int drive) override { return QStringLiteral("TEST DRIVE %1").arg(drive); }
    int RipCDTrack(int, int) override
    {
        if (failWith)
            return failWith;
        // QFile::copy refuses to overwrite, so a temp.wav already there has to go first.
        QFile::remove(temp);
        return QFile::copy(source, temp) ? 0 : 9;
    }
    // The copy is finished when RipCDTrack returns, so there is never a rip in progress and
    // nothing for requestAbort to stop.
    bool ripInProgress() const override { return false; }
    void requestAbort() override {}
};

} // namespace

TEST_F(Run, AlbumConclusions)
{
    CopyingTrackRip rip;
    rip.source = dir.filePath(S("src.wav"));
    rip.temp = app + S("temp.wav");
    makeWav(rip.source, 0.1);
    run->setTrackRip(&rip);
    // The mean takes CDDA as it is and MPEG as 100 minus its figure: C gives (90 + 80) / 2 = 85,
    // and D gives (0 + 10) / 2 = 5. B has one usable verdict and one ERROR, so no album line
    // follows.
    const struct
    {
        const char *name;
        std::vector<std::pair<const char *, const char *>> entries; // entry, verdict
        QStringList results;
        QStringList albumLines;
    } cases[] = {
        {"the example: 97, 95 and MPEG 80",
         {{"A/1.wav", "CDDA 97%"}, {"A/2.wav", "CDDA 95%"}, {"A/3.wav", "MPEG 80%"}},
         {S("0:1.wav: CDDA (97%)"), S("0:2.wav: CDDA (95%)"), S("1:3.wav: MPEG (80%)"), S("255:"),
          S("3:Summary (A): 70.67% CDDA"), S("255:")},
         {S("This album (A) seems to be CDDA with probability 70.67%")}},
        {"one CDDA and one ERROR: no album",
         {{"B/1.wav", "CDDA 97%"}, {"B/2.wav", "Could not qualify"}},
         {S("0:1.wav: CDDA (97%)"), S("2:2.wav: ERROR")},
         {}},
        {"interleaved folders: one conclusion after each folder's last entry",
         {{"C/1.wav", "CDDA 90%"}, {"D/1.wav", "MPEG 100%"}, {"C/2.wav", "CDDA 80%"},
          {"D/2.wav", "MPEG 90%"}},
         {S("0:1.wav: CDDA (90%)"), S("1:1.wav: MPEG (100%)"), S("0:2.wav: CDDA (80%)"), S("255:"),
          S("3:Summary (C): 85.00% CDDA"), S("255:"), S("1:2.wav: MPEG (90%)"), S("255:"),
          S("3:Summary (D): 5.00% CDDA"), S("255:")},
         {S("This album (C) seems to be CDDA with probability 85.00%"),
          S("This album (D) seems to be CDDA with probability 5.00%")}},
        {"CD tracks of drive 0",
         {{"0:5.cda", "CDDA 98%"}, {"0:6.cda", "CDDA 96%"}},
         {S("0:track5: CDDA (98%)"), S("0:track6: CDDA (96%)"), S("255:"),
          S("3:Summary (CD): 97.00% CDDA"), S("255:")},
         {S("This album (CD) seems to be CDDA with probability 97.00%")}},
    };
    for (const auto &c : cases) {
        queue.clear();
        // Starts the analyzer script's counter again, so that each case reads its own verdicts
        // from the first line.
        QFile::remove(app + S("Codecs/Analyzer/count"));
        QStringList lines;
        for (const auto &[entry, verdict] : c.entries) {
            // A colon marks a CD track entry, which stays as it is; any other name becomes a path
            // below the music folder.
            const QString e = S(entry).contains(u':') ? S(entry) : music(entry);
            if (!S(entry).contains(u':') && !QFile::exists(e))
                makeWav(e, 0.05);
            enqueue(e);
            lines << S(verdict);
        }
        verdicts(lines);
        run->StartBtnClick();
        EXPECT_EQ(host.results, c.results) << c.name;
        QStringList albums;
        for (const QString &ev : std::as_const(host.events))
            if (ev.startsWith(S("This album")))
                albums << ev;
        EXPECT_EQ(albums, c.albumLines) << c.name;
    }
    // CD heads name the drive.
    EXPECT_TRUE(host.events.contains(S("Currently processing: track 5 in drive TEST DRIVE 0")));
    EXPECT_TRUE(host.events.contains(S("  Track ripped successfully")));

    // A failed rip ends the run through the abort path, the track back on top.
    queue.clear();
    enqueue(S("0:5.cda"));
    enqueue(S("0:6.cda"));
    // Code 2 is the one reported as a missing disc. Unlike a failed extraction, it stops the whole
    // run instead of marking the track as an ERROR.
    rip.failWith = 2;
    run->StartBtnClick();
    EXPECT_TRUE(host.events.contains(S("  Error: no disc in drive")));
    EXPECT_TRUE(host.events.contains(S("Process aborted!")));
    // The shown text counts drives from 1, so drive 0 appears as CD1, while the path keeps the 0.
    EXPECT_EQ(queue.QueueList(), (QStringList{S("CD1:\\Track5.cda"), S("CD1:\\Track6.cda")}));
    expectQueueInStep();
    expectIdle();
}

TEST(ResultsList, FolderSlotsAndShortPaths)
{
    QStringList lines;
    ResultsList list([&](const QString &t, ItemKind k) { lines << QString::number(int(k)) + u':' + t; });
    // More than 256 folders keep their own counts.
    for (int f = 0; f < 300; ++f) {
        const QString folder = QStringLiteral("/m/%1/").arg(f);
        // Each folder gets 90 and 100 - 90 = 10, so its mean is 50.00. A slot shared by two
        // folders would show up in the summary of folder 0 as extra tracks.
        list.takeSlot(folder);
        list.RecordResult(S("CDDA 90%"), folder, S("a"));
        list.RecordResult(S("MPEG 90%"), folder, S("b"));
    }
    EXPECT_EQ(list.slotCount(), 300);
    EXPECT_EQ(list.albumPercent(S("/m/299/")), S("50.00"));
    EXPECT_EQ(list.slot(S("/m/0/"))->Summary, S("a|CDDA|90%\rb|MPEG|90%"));
    // One kind is kept for each recorded result, 300 folders times 2; taking a slot adds none.
    EXPECT_EQ(list.kinds().size(), 600u);

    const struct
    {
        const char *path;
        const char *plain, *dotted;
    } paths[] = {{"/music/Album/", "Album", ".../Album"}, {"/", "/", "/"}, {"/top/", "top", ".../top"}};
    // With a depth of 1 only the last folder name is kept, and the dots stand for what was cut
    // off. The root has no name to shorten, so it stays as it is in both forms.
    for (const auto &p : paths) {
        EXPECT_EQ(ShortenPath(S(p.path), 1, false), S(p.plain)) << p.path;
        EXPECT_EQ(ShortenPath(S(p.path), 1, true), S(p.dotted)) << p.path;
    }
}

// The estimate is the mean time of a finished entry times the entries left: with 3 of 5 left after
// 10 minutes, 10 / 2 * 3 = 15 minutes. With nothing finished yet there is no mean and no estimate,
// and with nothing left the text is empty.
TEST(ProgressTexts, StatusLines)
{
    const MessageList m;
    const qint64 sec = 1000, min = 60 * sec, hour = 60 * min;
    const struct
    {
        int n, initial;
        qint64 elapsed;
        const char *text;
    } cases[] = {
        {10, 10, 0, "10 files left"},
        {1, 1, 0, "1 file left"},
        {0, 5, 10 * min, ""},
        {3, 5, 10 * min, "3 files left | Estimated time left: 15 minutes"},
        {1, 4, 6 * min, "1 file left | Estimated time left: 2 minutes and 0 seconds"},
        {4, 5, 20 * min, "4 files left | Estimated time left: 1 hour and 20 minutes"},
        {1, 3, 50 * sec, "1 file left | Estimated time left: 25 seconds"},
        {1, 2, hour + 5 * min, "1 file left | Estimated time left: 1 hour and 5 minutes"},
        {1, 2, 2 * hour, "1 file left | Estimated time left: 2 hours and 0 minutes"},
        {1, 2, 6 * min + 10 * sec, "1 file left | Estimated time left: 6 minutes"},
        {1, 2, 5 * min + 10 * sec, "1 file left | Estimated time left: 5 minutes and 10 seconds"},
        {1, 2, min + sec, "1 file left | Estimated time left: 1 minute and 1 second"},
        {1, 2, 25 * hour + 3 * min, "1 file left | Estimated time left: 1 hour and 3 minutes"},
    };
    // Seconds appear only in short estimates: 5 minutes 10 keeps them, while 6 minutes 10 is shown
    // as 6 minutes. The 1-minute-1-second case checks the singular forms.
    for (const auto &c : cases)
        EXPECT_EQ(statusText(c.n, c.initial, c.elapsed, m), S(c.text)) << c.text;

    EXPECT_EQ(trayShareText(0), S("Kestrelmarch [0.00%]"));
    EXPECT_EQ(trayShareText(100.0 / 3), S("Kestrelmarch [33.33%]"));
}

TEST(ProgressTexts, SharesTakeAsciiDigitsAndTheLocalesSeparator)
{
    // The album mean and the tray share alike: a locale with digits of its own still gets
    // ASCII digits, with its own decimal separator between them.
    const QLocale before;
    const struct
    {
        QLocale locale;
        const char16_t *album, *tray;
    } cases[] = {
        {QLocale::c(), u"66.67", u"Kestrelmarch [33.33%]"},
        {QLocale(QLocale::German, QLocale::Germany), u"66,67", u"Kestrelmarch [33,33%]"},
        {QLocale(QLocale::Persian, QLocale::Iran), u"66\u066B67", u"Kestrelmarch [33\u066B33%]"},
        {QLocale(QLocale::Arabic, QLocale::Egypt), u"66\u066B67", u"Kestrelmarch [33\u066B33%]"},
    };
    for (const auto &c : cases) {
        // Changes the default for the whole process, and has to come before the texts are made,
        // since they are formatted with the default locale.
        QLocale::setDefault(c.locale);
        // Made without a callback: the results are only kept for the mean and shown nowhere.
        ResultsList list(nullptr);
        list.RecordResult(S("CDDA 100%"), S("/m/"), S("a"));
        // Counts as 100 - 67 = 33, so the mean is (100 + 33 + 67) / 3 = 66.67, a value with
        // decimals whose separator can be checked.
        list.RecordResult(S("MPEG 67%"), S("/m/"), S("b"));
        list.RecordResult(S("CDDA 67%"), S("/m/"), S("c"));
        EXPECT_EQ(list.albumPercent(S("/m/")), QString::fromUtf16(c.album)) << c.locale.name().toStdString();
        EXPECT_EQ(trayShareText(100.0 / 3), QString::fromUtf16(c.tray)) << c.locale.name().toStdString();
    }
    // Puts the default back for the tests that run later in the same process.
    QLocale::setDefault(before);
}

TEST_F(Run, RealAnalyzerOnRealFiles)
{
    const QString real = S(KM_TEST_APPDIR "/Codecs/Analyzer/auCDtect.exe");
    if (!QFile::exists(real))
        GTEST_SKIP() << "the analyzer is not built";
    // QFile::copy does not overwrite, so the script from SetUp has to be removed before the real
    // program can take its place.
    QFile::remove(app + S("Codecs/Analyzer/auCDtect.exe"));
    ASSERT_TRUE(QFile::copy(real, app + S("Codecs/Analyzer/auCDtect.exe")));
    makeWav(music("Real/a.wav"), 12);
    const QString src = dir.filePath(S("long.wav"));
    makeWav(src, 12);
    // The folder Real exists already, made by makeWav for a.wav; flac would not create it.
    makeFlac(src, music("Real/b b.flac"));
    const QByteArray before = readAll(music("Real/b b.flac"));
    enqueue(music("Real/"));
    run->StartBtnClick();
    // Pink noise is genuine CD audio to the analyzer.
    ASSERT_EQ(host.results.size(), 5);
    // Only the start of the line is compared, because the percentage is the real analyzer's own.
    EXPECT_TRUE(host.results[0].startsWith(S("0:a.wav: CDDA ("))) << host.results[0].toStdString();
    EXPECT_TRUE(host.results[1].startsWith(S("0:b b.flac: CDDA ("))) << host.results[1].toStdString();
    EXPECT_TRUE(host.results[3].startsWith(S("3:Summary (Real): "))) << host.results[3].toStdString();
    EXPECT_TRUE(host.events.contains(S("  Extracted successfully")));
    EXPECT_EQ(readAll(music("Real/b b.flac")), before);
    expectIdle();
}

TEST_F(Run, RelativeNameThatLooksLikeAnOptionIsAnalysedAsAFile)
{
    // A file named on the command line as it is, relative to the current folder: the real
    // analyzer must take it for the file it is, not for an option it does not know.
    const QString real = S(KM_TEST_APPDIR "/Codecs/Analyzer/auCDtect.exe");
    if (!QFile::exists(real))
        GTEST_SKIP() << "the analyzer is not built";
    QFile::remove(app + S("Codecs/Analyzer/auCDtect.exe"));
    ASSERT_TRUE(QFile::copy(real, app + S("Codecs/Analyzer/auCDtect.exe")));
    // Written through its full path, so sox does not see a name that begins with a dash.
    makeWav(music("-live.wav"), 11);
    const QString before = QDir::currentPath();
    // The entry has no folder part, so it is found only while the music folder is the current one.
    ASSERT_TRUE(QDir::setCurrent(music("")));
    enqueue(S("-live.wav"));
    run->StartBtnClick();
    // The current folder belongs to the whole process, so it is restored before an assertion can
    // leave the test.
    QDir::setCurrent(before);
    ASSERT_FALSE(host.results.isEmpty());
    EXPECT_TRUE(host.results[0].startsWith(S("0:-live.wav: CDDA ("))) << host.results[0].toStdString();
    expectIdle();
}
