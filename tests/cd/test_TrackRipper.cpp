// Ripping a track into temp.wav: the whole copy, the library calls in their order, every
// result code, and an abort in the middle.

#include "CDRipIntf.h"
#include "CdTestImages.h"
#include "LocalFile.h"
#include "LocalPath.h"
#include "MessageList.h"
#include "TrackRipper.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Stands in for the window: it keeps the log lines and progress values in order and counts the
// pumps, which tells how many chunks were handled.
struct RecordingHost : RipHost
{
    QStringList events;
    std::vector<int> progress;
    int pumps = 0;
    std::function<void(int)> onPump; // told the pump's number, from 1
    void LogEvent(const QString &line) override { events << line; }
    void setRipProgress(int percent) override { progress.push_back(percent); }
    void processMessages() override
    {
        ++pumps;
        // The hook comes before the real pump, so what it posts is handled in the same pump,
        // before the next chunk is read.
        if (onPump)
            onPump(pumps);
        RipHost::processMessages();
    }
};

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A file that can't be opened gives an empty array, so callers compare sizes or contents and
    // never take an empty result for success.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The ripper keeps using intf, messages and host, so they are declared before it and outlive it.
// Tests swap single functions in intf.bindings to force a failure, and read from calls which
// library functions were used.
struct Rip : ::testing::Test
{
    CDRipIntf intf{CdTestImages::libraryPath()};
    MessageList messages;
    RecordingHost host;
    TrackRipper ripper{intf, messages, CdTestImages::appDir(), host};
    std::vector<std::string> calls;
    CDRipIntf::Bindings real;
    void SetUp() override
    {
        // The program folder is shared by the tests, so a temp.wav left by an earlier one would
        // spoil the checks that no file remains.
        QFile::remove(ripper.tempWavPath());
        intf.start();
        ASSERT_TRUE(intf.CDRipReady());
        // The bindings are saved only after start(), when they hold the library's functions.
        real = intf.bindings;
        intf.callObserver = [this](const char *name) { calls.emplace_back(name); };
    }
    long count(const char *name) const { return std::count(calls.begin(), calls.end(), name); }
    // A fresh start with the library's own bindings.
    void restart()
    {
        intf.bindings = real;
        intf.start();
    }
    bool tempExists() const { return QFile::exists(ripper.tempWavPath()); }
};

// The stubs below replace entries of the bindings, which are plain function pointers: each must
// match the signature of the function it stands for and can't capture anything.
int32_t failParams(TCDROMParams *)
{
    return CR_ERROR;
}
int32_t failSetParams(const TCDROMParams *)
{
    return CR_ERROR;
}
int32_t failOpen(int32_t *, int32_t, int32_t)
{
    return CR_ERROR;
}
// Reports the end of the track on the very first call, with no bytes delivered.
int32_t finishAtOnce(uint8_t *, int32_t *bytes, int32_t *)
{
    *bytes = 0;
    return CR_RIP_FINISHED;
}
// closeButFail can't capture the real function, so it is kept here. Set it before swapping the
// binding, or the stub would call a null pointer.
decltype(&::CR_CloseRipper) realClose = nullptr;
int32_t closeButFail()
{
    // The ripper is really closed, so only the reported result is false and the library isn't left
    // with an open ripper.
    realClose();
    return CR_ERROR;
}

} // namespace

TEST(WavHeader, MatchesTheFormatTable)
{
    // Numbers are little-endian: 0x1024 becomes 24 10 00 00. 44 AC is 44100 samples per second,
    // and 10 B1 02 is 176400 bytes per second, four for each sample pair. The length of 44 must be
    // given because the text holds zero bytes.
    const QByteArray expected("RIFF\x24\x10\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x02\x00"
                              "\x44\xAC\x00\x00\x10\xB1\x02\x00\x04\x00\x10\x00"
                              "data\x00\x10\x00\x00",
                              44);
    EXPECT_EQ(TrackRipper::wavHeader(0x1024, 0x1000), expected);
}

TEST_F(Rip, WholeTracksAreTheImagesBytesBehindTheHeader)
{
    struct Case
    {
        TestDrive drive;
        int track;
    };
    for (const Case c : {Case{AudioDisc, 1},
                         {AudioDisc, 2},
                         {AudioDisc, 3},
                         {TocDisc, 3},
                         {AlbumDisc, 2},
                         {BinFilesDisc, 1}, // runs into the second file's pregap
                         {BinFilesDisc, 2},
                         {BinFilesDisc, 3},
                         {WaveFilesDisc, 1},
                         {WaveFilesDisc, 2}, // ends in the silence of track 3's PREGAP
                         {WaveFilesDisc, 3},
                         {MixedDisc, 2},
                         {MixedDisc, 3},
                         {ThousandDisc, 1}}) {
        SCOPED_TRACE(testing::Message() << "drive " << c.drive << " track " << c.track);
        // The host is overwritten in place, not replaced, because the ripper still refers to this
        // object.
        host = RecordingHost();
        ASSERT_EQ(ripper.RipCDTrack(c.track, c.drive), TrackRipper::Ripped);
        const QByteArray audio = CdTestImages::image(c.drive).trackBytes(c.track);
        ASSERT_FALSE(audio.isEmpty());
        const QByteArray wav = readAll(ripper.tempWavPath());
        ASSERT_EQ(wav.size(), audio.size() + 44);
        // The first size in the header leaves out the 8 bytes before it, so it is the file size
        // less 8, or the audio bytes plus 36.
        EXPECT_EQ(wav.left(44),
                  TrackRipper::wavHeader(uint32_t(wav.size() - 8), uint32_t(audio.size())));
        // Comparing inside EXPECT_TRUE keeps a failure from printing the whole track twice.
        EXPECT_TRUE(wav.mid(44) == audio);
        // One pump a chunk of 223 sectors; the bar ends at 100.
        const int chunks = (audio.size() / 2352 + 222) / 223;
        // The division rounds up: a track of 1000 sectors gives (1000 + 222) / 223 = 5 chunks, the
        // last one shorter.
        EXPECT_EQ(host.pumps, chunks);
        ASSERT_EQ(int(host.progress.size()), chunks);
        EXPECT_EQ(host.progress.back(), 100);
        EXPECT_TRUE(std::is_sorted(host.progress.begin(), host.progress.end()));
        EXPECT_TRUE(host.events.isEmpty());
        // The buffer is given back after each rip, so no track's sound stays in memory.
        EXPECT_TRUE(ripper.RipBuffer.isEmpty());
        EXPECT_FALSE(ripper.RipInProgress);
    }
}

TEST_F(Rip, CallsTheLibraryInOrder)
{
    // Another drive is selected first, and its calls are forgotten, so that the rip below has to
    // change drives.
    intf.SelectCDROM(AudioDisc);
    calls.clear();
    ASSERT_EQ(ripper.RipCDTrack(2, MixedDisc), TrackRipper::Ripped); // a drive change
    const std::vector<std::string> toc{"CR_IsMediaLoaded", "CR_ReadToc",      "CR_GetNumTocEntries",
                                       "CR_GetTocEntry2",  "CR_GetTocEntry2", "CR_GetTocEntry2",
                                       "CR_GetTocEntry2"};
    // The whole sequence is compared, so one library call more, fewer or in another place fails
    // the test. Playing is stopped and the parameters are set before the ripper opens.
    std::vector<std::string> expected{"CR_GetNumCDROM", "CR_GetNumCDROM", "CR_GetActiveCDROM",
                                      "CR_SetActiveCDROM", "CR_IsMediaLoaded"};
    expected.insert(expected.end(), toc.begin(), toc.end());
    // Track 2 of the mixed disc is 150 sectors: one chunk.
    for (const char *c :
         {"CR_StopPlayTrack", "CR_GetCDROMParameters", "CR_SetCDROMParameters", "CR_OpenRipper",
          "CR_RipChunk", "CR_GetPercentCompleted", "CR_CloseRipper"})
        expected.emplace_back(c);
    EXPECT_EQ(calls, expected);

    calls.clear(); // the same drive again: no drive change
    ASSERT_EQ(ripper.RipCDTrack(2, MixedDisc), TrackRipper::Ripped);
    EXPECT_EQ(count("CR_SetActiveCDROM"), 0);
    // The parameters are read back from the library after the rip. The 223 sectors are the chunk
    // size that the pump counts in these tests rest on.
    TCDROMParams p{};
    ASSERT_EQ(intf.CR_GetCDROMParameters(&p), CR_OK);
    EXPECT_EQ(p.Speed, -1);
    EXPECT_EQ(p.Verify, 1);
    EXPECT_EQ(p.ChunkSectors, 223);
}

// A track that ends without data still counts as ripped. The file is then the bare header, with 44
// - 8 = 36 as its first size and 0 as its data size.
TEST_F(Rip, AFirstChunkThatFinishesLeavesOnlyTheHeader)
{
    intf.bindings.CR_RipChunk = &finishAtOnce;
    ASSERT_EQ(ripper.RipCDTrack(1, AudioDisc), TrackRipper::Ripped);
    EXPECT_EQ(readAll(ripper.tempWavPath()), TrackRipper::wavHeader(36, 0));
    EXPECT_EQ(host.progress, std::vector<int>{0});
}

// These steps fail before the ripper is opened, so there is nothing to close and no file to
// delete. Each has its own result code.
TEST_F(Rip, FailuresBeforeTheCopy)
{
    struct Case
    {
        const char *what;
        int track;
        int drive;
        uint8_t code;
        std::function<void(CDRipIntf &)> prepare;
    };
    const Case cases[] = {
        {"no disc: the image is gone", 1, GoneDisc, TrackRipper::NoDisc, {}},
        {"no disc: the CUE's BIN is missing", 1, NoBinDisc, TrackRipper::NoDisc, {}},
        {"no drive of that index", 1, 99, TrackRipper::NoDisc, {}},
        {"no drive of a negative index", 1, -1, TrackRipper::NoDisc, {}},
        {"no disc info: a BIN cut short", 1, CutDisc, TrackRipper::NoDiscInfo, {}},
        {"a disc of data tracks only", 1, DataDisc, TrackRipper::DataDisc, {}},
        {"getting the parameters fails", 1, AudioDisc, TrackRipper::GetParamsFailed,
         [](CDRipIntf &i) { i.bindings.CR_GetCDROMParameters = &failParams; }},
        {"setting the parameters fails", 1, AudioDisc, TrackRipper::SetParamsFailed,
         [](CDRipIntf &i) { i.bindings.CR_SetCDROMParameters = &failSetParams; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Puts back the function that the case before may have replaced.
        restart();
        if (c.prepare)
            c.prepare(intf);
        calls.clear();
        EXPECT_EQ(ripper.RipCDTrack(c.track, c.drive), c.code);
        EXPECT_EQ(count("CR_OpenRipper"), 0);
        EXPECT_FALSE(tempExists());
    }
    CDRipIntf missing(CdTestImages::folder() + QStringLiteral("/none/CDRip3.dll"));
    missing.start();
    TrackRipper notReady(missing, messages, CdTestImages::appDir(), host);
    EXPECT_EQ(notReady.RipCDTrack(1, 0), TrackRipper::NotReady);
    // The ripper logs nothing for these failures: the code is all that the caller gets to report
    // from.
    EXPECT_TRUE(host.events.isEmpty());
}

// From opening the ripper on, a failure returns one shared code, and the logged message tells the
// causes apart. Closing the ripper and removing the file must happen on each of these paths.
TEST_F(Rip, FailedCopiesLogTheirCauseCloseTheRipperAndLeaveNoFile)
{
    struct Case
    {
        const char *what;
        int track;
        int drive;
        // The number of the message that must be the only line logged.
        int message;
        std::function<void()> prepare;
    };
    const QString temp = ripper.tempWavPath();
    const Case cases[] = {
        {"track 0", 0, AudioDisc, 2, {}},
        {"a track beyond the disc", 4, AudioDisc, 2, {}},
        {"the data track of a mixed disc", 1, MixedDisc, 3, {}},
        {"the ripper does not open", 1, AudioDisc, 4,
         [this] { intf.bindings.CR_OpenRipper = &failOpen; }},
        {"temp.wav can't be made", 1, AudioDisc, 61, [temp] { QDir().mkdir(temp); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        host = RecordingHost();
        if (c.prepare)
            c.prepare();
        calls.clear();
        EXPECT_EQ(ripper.RipCDTrack(c.track, c.drive), TrackRipper::RipFailed);
        EXPECT_EQ(host.events, QStringList{messages.CustomMsg(c.message)});
        // The ripper is closed exactly once, also in the case where opening it failed.
        EXPECT_EQ(count("CR_CloseRipper"), 1);
        // Only a file counts here, because the last case has a folder of that name. The rmdir
        // below removes it and does nothing in the other cases.
        EXPECT_FALSE(QFileInfo(temp).isFile());
        QDir().rmdir(temp);
    }
}

// The copy itself succeeds, but a failed close still turns the result into a failure, and the
// finished file is deleted.
TEST_F(Rip, AFailedCloseIsReportedAndTheFileGoes)
{
    realClose = intf.bindings.CR_CloseRipper;
    intf.bindings.CR_CloseRipper = &closeButFail;
    EXPECT_EQ(ripper.RipCDTrack(1, AudioDisc), TrackRipper::CloseFailed);
    EXPECT_FALSE(tempExists());
}

// An abort is only a request: the chunk in hand is finished, then the rip ends with its own code,
// a closed ripper, the bar at 0 and no file.
TEST_F(Rip, AnAbortStopsAfterTheCurrentChunk)
{
    // The click arrives as a window message, handled in the pump after the first chunk.
    host.onPump = [this](int n) {
        if (n == 1)
            QMetaObject::invokeMethod(
                qApp,
                [this] {
                    EXPECT_TRUE(ripper.ripInProgress());
                    ripper.requestAbort();
                },
                Qt::QueuedConnection);
    };
    EXPECT_EQ(ripper.RipCDTrack(1, ThousandDisc), TrackRipper::UserAbort);
    EXPECT_EQ(count("CR_RipChunk"), 1);
    EXPECT_EQ(count("CR_CloseRipper"), 1);
    EXPECT_EQ(host.progress.back(), 0);
    // The request stays set after the rip has ended; the next rip is what clears it.
    EXPECT_TRUE(ripper.RipAbortRequested);
    EXPECT_FALSE(ripper.RipInProgress);
    host.progress.clear();
    // With no rip going, the call must not even move the bar.
    ripper.requestAbort(); // nothing to abort any more
    EXPECT_TRUE(host.progress.empty());
    EXPECT_FALSE(tempExists());

    // The next rip clears the request.
    host.onPump = {};
    EXPECT_EQ(ripper.RipCDTrack(1, AudioDisc), TrackRipper::Ripped);
}

// Pumping messages can start anything, even another rip. The inner call comes straight from the
// pump after the first chunk and must be refused without disturbing the outer one.
TEST_F(Rip, ASecondRipFromAHandlerIsTurnedAway)
{
    // 255 is only the starting value, to be overwritten with the inner call's result.
    uint8_t inner = 255;
    host.onPump = [&](int n) {
        if (n == 1)
            inner = ripper.RipCDTrack(1, AudioDisc);
    };
    EXPECT_EQ(ripper.RipCDTrack(1, ThousandDisc), TrackRipper::Ripped);
    EXPECT_EQ(inner, TrackRipper::InProgress);
    // All 1000 sectors of 2352 bytes and the header are there, so the refused call left the outer
    // rip's file alone.
    EXPECT_EQ(readAll(ripper.tempWavPath()).size(), 1000 * 2352 + 44);
}

TEST_F(Rip, ReadErrorsEndTheRipWithTheirCodeAndNoFile)
{
    // This test cuts its BIN file short, so it works on an image and library of its own and leaves
    // the shared discs alone.
    const QString dir = CdTestImages::folder() + QStringLiteral("/bad");
    QDir().mkpath(dir);
    const DiscImage img = makeDiscImage(dir, QStringLiteral("bad"),
                                        {{ImageTrack::Audio, 1000, QStringLiteral("sine 880")}});
    installCdLibrary(dir + QStringLiteral("/app/"), {img.cuePath});
    CDRipIntf own(dir + QStringLiteral("/app/CDRip3.dll"));
    own.start();
    ASSERT_TRUE(own.CDRipReady());
    RecordingHost h;
    TrackRipper badRipper(own, messages, dir + QStringLiteral("/app/"), h);
    TCDROMParams p{};
    // The parameters are read first so that only the number of retries changes.
    ASSERT_EQ(own.CR_GetCDROMParameters(&p), CR_OK);
    p.ReadRetries = 2; // keeps the lost sectors quick
    ASSERT_EQ(own.CR_SetCDROMParameters(&p), CR_OK);

    struct Case
    {
        bool abortAfterError;
    };
    for (const Case c : {Case{false}, Case{true}}) {
        SCOPED_TRACE(c.abortAfterError);
        // The image must have its full length when the rip begins: a BIN that is too short at that
        // point ends with NoDiscInfo before anything is copied.
        ASSERT_TRUE(QFile::resize(img.binPath, qint64(1000) * 2352));
        h = RecordingHost();
        // The disc goes bad as the copy starts: the sectors from 300 on can't be read.
        int chunkCalls = 0;
        // The observer refers to this round's counter, so it is set anew in each round.
        own.callObserver = [&](const char *name) {
            if (std::string(name) == "CR_RipChunk" && ++chunkCalls == 1)
                QFile::resize(img.binPath, qint64(300) * 2352);
        };
        h.onPump = [&](int n) {
            // The second chunk covers sectors 223 to 445 and so is the first to meet lost ones. An
            // abort after it ends the rip sooner, but the result must still be ReadErrors and not
            // UserAbort.
            if (n == 2 && c.abortAfterError)
                badRipper.requestAbort();
        };
        EXPECT_EQ(badRipper.RipCDTrack(1, 0), TrackRipper::ReadErrors);
        EXPECT_FALSE(QFile::exists(badRipper.tempWavPath()));
        EXPECT_EQ(h.pumps, c.abortAfterError ? 2 : 6); // 5 chunks, then the finish
        // 223 of 1000 sectors is 22.3 percent, cut to 22.
        EXPECT_EQ(h.progress.front(), 22);             // the first chunk, 223 of 1000 sectors
    }
}

// Linux file names are bytes and need not be valid UTF-8. The ripper must still create its file in
// such a folder.
TEST_F(Rip, AProgramFolderWhoseNameIsNotUtf8GetsItsTrack)
{
    // The byte 0xFF never occurs in UTF-8. The literal is split after it because the "d" that
    // follows would otherwise be read as part of the hex number.
    const QByteArray bad = QFile::encodeName(CdTestImages::folder()) + "/rip\xff" "dir/";
    ASSERT_EQ(::mkdir(bad.constData(), 0700), 0);
    TrackRipper inBad(intf, messages, LocalPath::decode(bad), host);
    ASSERT_EQ(inBad.RipCDTrack(1, AudioDisc), TrackRipper::Ripped);
    // The file is read and removed through LocalFile, with the same decoded path that the ripper
    // was given.
    const LocalFile::Read wav = LocalFile::readWhole(inBad.tempWavPath(), 16 * 1024 * 1024);
    EXPECT_EQ(wav.bytes.mid(44), CdTestImages::image(AudioDisc).trackBytes(1));
    EXPECT_TRUE(LocalFile::remove(inBad.tempWavPath()));
    // rmdir removes only an empty folder, so temp.wav has to go first, and success here shows that
    // the rip left nothing else behind.
    EXPECT_EQ(::rmdir(bad.constData()), 0);
}
