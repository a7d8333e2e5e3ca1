// The CD library and its binding: loading and binding, the drive list of the settings file,
// the table of contents read into TDiscInfo, and the sector arithmetic.

#include "CDRipIntf.h"
#include "CdTestImages.h"
#include "SectorMath.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

// Packs a position as the library does: minutes in bits 16 to 23, seconds in 8 to 15, frames in
// the low byte. 1:35:69 becomes 0x012345. Nothing is masked, so each part has to fit in a byte.
uint32_t packed(int m, int s, int f)
{
    return uint32_t(m) << 16 | uint32_t(s) << 8 | uint32_t(f);
}

// Gives each test a started interface on the shared program folder and a log of the library
// functions called through it. A failed start ends the test in SetUp, before its body runs.
struct Library : ::testing::Test
{
    CDRipIntf intf{CdTestImages::libraryPath()};
    std::vector<std::string> calls;
    void SetUp() override
    {
        intf.start();
        ASSERT_TRUE(intf.CDRipReady()) << intf.loadError().toStdString();
        // Set after start(), so the log does not begin with the calls that loading makes.
        intf.callObserver = [this](const char *name) { calls.emplace_back(name); };
    }
    // The enumerator serves as the drive index, which holds only while CDRipper.ini lists the
    // images in the order of TestDrive.
    int read(TestDrive d, TDiscInfo &r)
    {
        intf.SelectCDROM(d);
        return intf.ReadDiscInfo(r);
    }
};

} // namespace

// Checks the conversions between packed positions, frames counted from 0:00:00 and sector
// addresses, which lie 150 frames lower. 1:35:69 is 4500 + 35 * 75 + 69 = 7194 frames, so address
// 7044.
TEST(SectorMath, Conversions)
{
    struct Case
    {
        uint32_t msf;
        int32_t frames;
        int32_t lba;
    };
    const Case cases[] = {
        {packed(0, 2, 0), 150, 0}, // the disc's first sector
        {packed(0, 0, 0), 0, -150},
        {packed(0, 1, 74), 149, -1}, // the last frame of the lead-in
        {packed(1, 0, 0), 4500, 4350},
        {packed(1, 35, 69), 7194, 7044},
        {packed(0, 15, 25), 1150, 1000},
        {packed(79, 59, 74), 359999, 359849}, // the end of an 80-minute disc
        {packed(99, 59, 74), 449999, 449849},
        {packed(255, 59, 74), 1151999, 1151849}, // the largest packed position
    };
    // Each row is converted in both directions, so an error in one function can't be hidden by the
    // opposite error in its inverse.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.msf);
        EXPECT_EQ(MSFToFrames(c.msf), c.frames);
        EXPECT_EQ(MSFToLBA(c.msf), c.lba);
        EXPECT_EQ(LBAToMSF(c.lba), c.msf);
        EXPECT_EQ(FramesToMSF(c.frames), c.msf);
        const UnpackedMSF u = UnpackMSF(c.msf);
        EXPECT_EQ(packed(int(u.minutes), int(u.seconds), int(u.frames)), c.msf);
    }
    // 1000 = 13 * 75 + 25. As an address the same number would give 0:15:25, so mixing up the two
    // functions shows here.
    EXPECT_EQ(FramesToMSF(1000), packed(0, 13, 25)); // a length has no offset
    // A negative count gives zero instead of wrapping round in the unsigned result.
    EXPECT_EQ(FramesToMSF(-1), 0u);
    EXPECT_EQ(AddMSF(packed(0, 2, 0), packed(0, 1, 0)), packed(0, 3, 0));
    EXPECT_EQ(AddMSF(packed(0, 59, 74), packed(0, 0, 1)), packed(1, 0, 0)); // carries
    EXPECT_EQ(MSFToFrames(0x00FFFFFF), 255 * 4500 + 255 * 75 + 255); // no range check on input
    EXPECT_EQ(MSFToFrames(0xFF000000), 0);                           // the top byte is not read
}

// With no library loaded the wrappers answer with fixed values: 0 for a count, an empty string for
// a name and CR_ERROR for an operation. The two selecting calls return nothing to check; they only
// have to come back.
TEST(CDRipBinding, MissingLibraryIsNotReadyAndEveryCallIsSafe)
{
    CDRipIntf intf(CdTestImages::folder() + QStringLiteral("/no/CDRip3.dll"));
    intf.start();
    EXPECT_FALSE(intf.CDRipReady());
    EXPECT_EQ(intf.CDRipDLLHandle, nullptr);
    EXPECT_FALSE(intf.loadError().isEmpty());
    EXPECT_EQ(intf.boundCount(), 0);
    EXPECT_EQ(intf.CR_GetNumCDROM(), 0);
    EXPECT_STREQ(intf.CR_GetCDROMIDByIndex(0), "");
    EXPECT_EQ(intf.CR_ReadToc(), CR_ERROR);
    int32_t size = 0;
    EXPECT_EQ(intf.CR_OpenRipper(&size, 0, 10), CR_ERROR);
    intf.CR_SetActiveCDROM(1);
    intf.SelectCDROM(0);
    TDiscInfo r;
    // Preset to a wrong count, so the 0 expected below must come from ReadDiscInfo itself, which
    // clears it even when there is no library to ask.
    r.NumTracks = 5;
    EXPECT_EQ(intf.ReadDiscInfo(r), 6);
    EXPECT_EQ(r.NumTracks, 0);
}

// Compares the number of functions found with the number the interface knows, then the drive list
// with TestDrive.
TEST_F(Library, BindsAllNamesAndListsTheImagesAsDrives)
{
    EXPECT_NE(intf.CDRipDLLHandle, nullptr);
    EXPECT_EQ(intf.boundCount(), CDRipIntf::BindingCount);
    EXPECT_EQ(intf.CR_GetCDRipVersion(), 310);
    // Images that are missing or lack their BIN still count as drives. If they were dropped, the
    // enumerators after them would select the wrong disc.
    EXPECT_EQ(intf.CR_GetNumCDROM(), DriveCount);
    EXPECT_EQ(intf.driveName(AudioDisc), QStringLiteral("Test Audio Disc"));
    EXPECT_EQ(intf.driveName(MixedDisc), QStringLiteral("mixed.cue")); // no name: the file name
    // DriveCount is the first index past the list; like -1, it gives an empty name and no error.
    EXPECT_EQ(intf.driveName(DriveCount), QString());
    EXPECT_EQ(intf.driveName(-1), QString());
    // The functions offered by name only do nothing and say so.
    EXPECT_EQ(intf.CR_PlayTrack(1), CR_NOT_SUPPORTED);
    EXPECT_EQ(intf.CR_IsAudioPlaying(), 0);
    EXPECT_EQ(intf.CR_ScanForC2Errors(0, 10, nullptr), CR_NOT_SUPPORTED);
}

// Loading and readiness are separate states: the handle stays set although initialisation did not
// succeed, so callers have to ask CDRipReady rather than look at the handle.
TEST_F(Library, LoadedButInitFailingIsNotReady)
{
    // SetUp has already made the interface ready, so the binding is cleared first and start() run
    // again; the state checked is that of the second start.
    intf.bindings.CR_Init = nullptr; // a library without that name
    intf.start();
    EXPECT_NE(intf.CDRipDLLHandle, nullptr);
    EXPECT_FALSE(intf.CDRipReady());
}

// SelectCDROM passes a choice on only if the index is in the list and differs from the active
// drive.
TEST_F(Library, SelectCdromChangesOnlyToAnotherDriveInTheList)
{
    intf.SelectCDROM(MixedDisc);
    EXPECT_EQ(intf.CR_GetActiveCDROM(), MixedDisc);
    // The active drive itself, one below the list, the first index past it and one far beyond.
    for (int index : {int(MixedDisc), -1, int(DriveCount), 99}) {
        // The check of the active drive at the end of a round is logged too, so the log is emptied
        // before each selection.
        calls.clear();
        intf.SelectCDROM(index);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "CR_SetActiveCDROM"), 0) << index;
        EXPECT_EQ(intf.CR_GetActiveCDROM(), MixedDisc);
    }
    calls.clear();
    intf.SelectCDROM(AudioDisc);
    // The whole sequence is compared: the list is measured first, then the active drive is asked
    // for, and only then is the new one set.
    EXPECT_EQ(calls, (std::vector<std::string>{"CR_GetNumCDROM", "CR_GetActiveCDROM",
                                               "CR_SetActiveCDROM"}));
    EXPECT_EQ(intf.CR_GetActiveCDROM(), AudioDisc);
}

// Reads discs of each layout and checks every field filled in for them. A track's length reaches
// to the next start or the lead-out, so gaps belong to the track before: track 2 of WaveFilesDisc
// has 225 sectors of its own and 30 of silence, 255 in all.
TEST_F(Library, ReadsTheTableOfContents)
{
    struct Track
    {
        int start, sectors;
        bool audio;
    };
    struct Case
    {
        TestDrive drive;
        int discType;
        int leadOut;
        std::vector<Track> tracks;
    };
    // The type is 1 for audio only, 2 for data with audio and 0 for data only. The first three
    // rows expect equal numbers, since neither the kind of sheet nor the name of the BIN may
    // change the result. BinFilesDisc keeps the lead-out at 675 but moves the starts, because its
    // pregaps are part of the files.
    const Case cases[] = {
        {AudioDisc, 1, 675, {{0, 150, true}, {150, 225, true}, {375, 300, true}}},
        {TocDisc, 1, 675, {{0, 150, true}, {150, 225, true}, {375, 300, true}}},
        {AlbumDisc, 1, 675, {{0, 150, true}, {150, 225, true}, {375, 300, true}}},
        {BinFilesDisc, 1, 675, {{0, 180, true}, {180, 225, true}, {405, 270, true}}},
        {WaveFilesDisc, 1, 705, {{0, 150, true}, {150, 255, true}, {405, 300, true}}},
        {MixedDisc, 2, 375, {{0, 150, false}, {150, 150, true}, {300, 75, true}}},
        {DataDisc, 0, 100, {{0, 100, false}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.drive);
        TDiscInfo r;
        ASSERT_EQ(read(c.drive, r), 0);
        const int n = int(c.tracks.size());
        // Stops this case on a wrong count, before the loop compares tracks that were not read.
        ASSERT_EQ(r.NumTracks, n);
        EXPECT_EQ(r.DiscType, c.discType);
        EXPECT_EQ(r.FirstTrack, 1);
        EXPECT_EQ(r.LastTrack, n);
        EXPECT_EQ(r.LeadOutMSF, LBAToMSF(c.leadOut));
        // The first track is at address 0 in all these discs, which as a position is 0:02:00.
        EXPECT_EQ(r.FirstStartMSF, packed(0, 2, 0));
        EXPECT_EQ(r.EndMSF, LBAToMSF(c.leadOut));
        int audio = 0;
        for (int i = 1; i <= n; ++i) {
            const Track &t = c.tracks[size_t(i - 1)];
            EXPECT_EQ(r.Tracks[i].TrackNo, i);
            EXPECT_EQ(r.Tracks[i].IsAudio, t.audio ? 1 : 0);
            EXPECT_EQ(r.Tracks[i].StartLBA, t.start);
            // A start is a position and carries the 150 frames, a length does not: on the audio
            // disc track 2 starts at 0:04:00 and is 0:03:00 long.
            EXPECT_EQ(r.Tracks[i].StartMSF, LBAToMSF(t.start));
            EXPECT_EQ(r.Tracks[i].LengthSectors, t.sectors);
            EXPECT_EQ(r.Tracks[i].LengthMSF, FramesToMSF(t.sectors));
            // Data tracks add nothing to the audio length: MixedDisc gives 150 + 75 = 225 sectors,
            // or 0:03:00, and DataDisc gives zero.
            audio += t.audio ? t.sectors : 0;
        }
        EXPECT_EQ(r.AudioLengthMSF, FramesToMSF(audio));
    }
}

// Uses literal positions rather than the conversion functions, so an error shared by those and
// ReadDiscInfo would still show. The length of 1000 frames is 0:13:25; the lead-out, 150 frames
// later, is 0:15:25.
TEST_F(Library, OneTrackOfAThousandSectors)
{
    TDiscInfo r;
    ASSERT_EQ(read(ThousandDisc, r), 0);
    EXPECT_EQ(r.NumTracks, 1);
    EXPECT_EQ(r.Tracks[1].LengthSectors, 1000);
    EXPECT_EQ(r.Tracks[1].LengthMSF, packed(0, 13, 25));
    EXPECT_EQ(r.LeadOutMSF, packed(0, 15, 25));
    EXPECT_EQ(r.DiscType, 1);
    EXPECT_EQ(r.AudioLengthMSF, packed(0, 13, 25));
    EXPECT_EQ(r.EndMSF, packed(0, 15, 25));
}

// The medium is checked before the table is read, and the entries are fetched only after both.
// Three tracks need four entry reads, the last one for the entry beyond them, where a table of
// contents keeps its lead-out.
TEST_F(Library, TableOfContentsCallOrder)
{
    intf.SelectCDROM(AudioDisc);
    // Selecting the drive makes logged calls of its own, which are dropped here.
    calls.clear();
    TDiscInfo r;
    ASSERT_EQ(intf.ReadDiscInfo(r), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "CR_IsMediaLoaded", "CR_ReadToc", "CR_GetNumTocEntries", "CR_GetTocEntry2",
                         "CR_GetTocEntry2", "CR_GetTocEntry2", "CR_GetTocEntry2"}));
}

namespace {
// fakeCount takes no arguments, so the count it reports is handed over through this variable, set
// before each read that uses it.
int32_t tocCount;
int32_t fakeCount()
{
    return tocCount;
}
} // namespace

// A failed read sets NumTracks to 0 and leaves the other fields checked here as they were. Code
// that uses the record must therefore go by NumTracks, since old track data can still stand in it.
TEST_F(Library, FailedReadsKeepTheLastGoodRecordButItsTrackCount)
{
    TDiscInfo r;
    ASSERT_EQ(read(AudioDisc, r), 0);
    const TDiscInfo good = r;
    struct Case
    {
        const char *what;
        TestDrive drive;
        // -1 leaves the library's own count in place; other values are reported through fakeCount.
        int32_t reported;
        // 6 means no readable disc, 1 a table of contents that was read but can't be used.
        int result;
    };
    const Case cases[] = {
        {"image gone", GoneDisc, -1, 6},
        {"CUE without its BIN", NoBinDisc, -1, 6},
        {"BIN cut short: a track starts after the lead-out", CutDisc, -1, 1},
        {"no tracks", AudioDisc, 0, 1},
        {"more entries than the record holds", AudioDisc, 101, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        intf.start(); // fresh bindings and drive state
        if (c.reported >= 0) {
            tocCount = c.reported;
            intf.bindings.CR_GetNumTocEntries = &fakeCount;
        }
        // Restored for each case; otherwise the 0 left by the previous failure would satisfy the
        // check of NumTracks.
        r = good;
        EXPECT_EQ(read(c.drive, r), c.result);
        EXPECT_EQ(r.NumTracks, 0);
        EXPECT_EQ(r.LeadOutMSF, good.LeadOutMSF);
        EXPECT_EQ(r.Tracks[3].LengthSectors, good.Tracks[3].LengthSectors);
        EXPECT_EQ(r.DiscType, good.DiscType);
    }
}

// Tracks is indexed by track number, 1 to 100. That is why the previous test takes 101 reported
// entries as the first count that doesn't fit.
TEST_F(Library, TrackIndexesOutsideTheRecordAreRefused)
{
    TDiscInfo r;
    EXPECT_THROW(r.Tracks[0], std::out_of_range);
    EXPECT_THROW(r.Tracks[101], std::out_of_range);
    EXPECT_NO_THROW(r.Tracks[100]);
}

TEST_F(Library, DriveParameters)
{
    intf.SelectCDROM(AudioDisc);
    TCDROMParams p{};
    // The parameters are set as one structure, so the current ones are fetched first and only some
    // fields changed.
    ASSERT_EQ(intf.CR_GetCDROMParameters(&p), CR_OK);
    EXPECT_STREQ(p.DriveName, "Test Audio Disc");
    EXPECT_EQ(p.IsImage, 1);
    p.Speed = -1;
    p.Verify = 1;
    p.ChunkSectors = 223;
    ASSERT_EQ(intf.CR_SetCDROMParameters(&p), CR_OK);
    TCDROMParams q{};
    ASSERT_EQ(intf.CR_GetCDROMParameters(&q), CR_OK);
    EXPECT_EQ(q.ChunkSectors, 223);
    // Each copy starts from accepted values, so the refusal can only come from ChunkSectors: zero,
    // negative or too large.
    for (int32_t bad : {0, -5, 1001}) {
        TCDROMParams b = q;
        b.ChunkSectors = bad;
        EXPECT_EQ(intf.CR_SetCDROMParameters(&b), CR_ERROR) << bad;
    }
    EXPECT_EQ(intf.CR_GetCDROMParameters(nullptr), CR_ERROR);
}

// Rips track 2 of the audio disc in chunks and compares it byte for byte with the image. The range
// includes its last sector: 150 to 374 is 225 sectors.
TEST_F(Library, RipsWholeSectorsThroughParanoia)
{
    intf.SelectCDROM(AudioDisc);
    const DiscImage &img = CdTestImages::image(AudioDisc);
    TCDROMParams p{};
    ASSERT_EQ(intf.CR_GetCDROMParameters(&p), CR_OK);
    p.ChunkSectors = 40;
    ASSERT_EQ(intf.CR_SetCDROMParameters(&p), CR_OK);
    int32_t size = 0;
    ASSERT_EQ(intf.CR_OpenRipper(&size, 150, 374), CR_OK);
    // The ripper reports the buffer size a chunk needs, here 40 * 2352 = 94080 bytes, so the
    // buffer can be made only after opening.
    EXPECT_EQ(size, 40 * 2352);
    EXPECT_EQ(intf.CR_OpenRipper(&size, 150, 374), CR_ERROR); // one ripper at a time
    QByteArray got, buffer(size, '\0');
    // abortFlag starts at 1 to show that CR_RipChunk writes 0 to it rather than leaving it alone.
    int32_t code = CR_OK, bytes = 0, abortFlag = 1;
    std::vector<int32_t> percents;
    while ((code = intf.CR_RipChunk(reinterpret_cast<uint8_t *>(buffer.data()), &bytes,
                                    &abortFlag)) == CR_OK) {
        EXPECT_EQ(abortFlag, 0);
        EXPECT_EQ(bytes % 2352, 0);
        got.append(buffer.constData(), bytes);
        percents.push_back(intf.CR_GetPercentCompleted());
    }
    EXPECT_EQ(code, CR_RIP_FINISHED);
    EXPECT_EQ(bytes, 0);
    // Compared inside EXPECT_TRUE, so a mismatch does not print two arrays of 529200 bytes.
    EXPECT_TRUE(got == img.trackBytes(2));
    // Five full chunks and one of 25 sectors. The first percentage is 40 * 100 / 225 = 17.8, cut
    // to 17.
    EXPECT_EQ(percents.size(), 6u); // 225 sectors in chunks of 40
    EXPECT_EQ(percents.front(), 17);
    EXPECT_EQ(percents.back(), 100);
    EXPECT_EQ(intf.CR_CloseRipper(), CR_OK);
    EXPECT_EQ(intf.CR_RipChunk(reinterpret_cast<uint8_t *>(buffer.data()), &bytes, &abortFlag),
              CR_ERROR);
    EXPECT_EQ(intf.CR_CloseRipper(), CR_OK); // closing with nothing open is fine

    // Run with the ripper closed, because an open one would also give CR_ERROR. The ranges start
    // before the disc, end before they start, or include sector 675, the lead-out; 674 is the last
    // sector that can be read.
    for (auto [first, last] : {std::pair{-1, 10}, {10, 9}, {0, 675}}) // outside the disc
        EXPECT_EQ(intf.CR_OpenRipper(&size, first, last), CR_ERROR) << first << "-" << last;
}

// A read error does not end the rip: the chunk is returned at full length with CR_READ_ERROR and
// the next call goes on after it. The test has an image and program folder of its own, as cutting
// a shared BIN would spoil other tests.
TEST_F(Library, SectorsThatFailToReadMarkTheirChunk)
{
    // A disc that goes bad in the middle of a rip: the BIN loses its tail after the ripper
    // opened it.
    const DiscImage img = makeDiscImage(CdTestImages::folder(), QStringLiteral("shrink"),
                                        {{ImageTrack::Audio, 300, QStringLiteral("sine 300")}});
    CDRipIntf own(CdTestImages::folder() + QStringLiteral("/shrinkapp/CDRip3.dll"));
    installCdLibrary(CdTestImages::folder() + QStringLiteral("/shrinkapp/"), {img.cuePath});
    own.start();
    ASSERT_TRUE(own.CDRipReady());
    TCDROMParams p{};
    ASSERT_EQ(own.CR_GetCDROMParameters(&p), CR_OK);
    p.ChunkSectors = 50;
    p.ReadRetries = 2;
    ASSERT_EQ(own.CR_SetCDROMParameters(&p), CR_OK);
    int32_t size = 0;
    ASSERT_EQ(own.CR_OpenRipper(&size, 0, 299), CR_OK);
    // Cut only after CR_OpenRipper, so the range 0 to 299 was accepted for the full disc.
    ASSERT_TRUE(QFile::resize(img.binPath, qint64(120) * 2352));
    QByteArray buffer(size, '\0');
    std::vector<int32_t> codes;
    int32_t bytes = 0, code = CR_OK;
    while ((code = own.CR_RipChunk(reinterpret_cast<uint8_t *>(buffer.data()), &bytes, nullptr)) !=
           CR_RIP_FINISHED) {
        // Also ends the loop on an unexpected code, which might otherwise repeat without ever
        // reaching CR_RIP_FINISHED.
        ASSERT_TRUE(code == CR_OK || code == CR_READ_ERROR) << code;
        EXPECT_EQ(bytes, 50 * 2352);
        codes.push_back(code);
    }
    // 120 sectors remain. Chunks 0-49 and 50-99 lie within them, 100-149 crosses the cut and the
    // last three lie wholly behind it. 300 is a multiple of 50, so no chunk is short for another
    // reason.
    EXPECT_EQ(codes, (std::vector<int32_t>{CR_OK, CR_OK, CR_READ_ERROR, CR_READ_ERROR,
                                           CR_READ_ERROR, CR_READ_ERROR}));
    EXPECT_EQ(own.CR_CloseRipper(), CR_OK);
}

TEST(CDRipBinding, WithoutSettingsFileOnlyTheSystemDrivesAreListed)
{
    const QString app = CdTestImages::folder() + QStringLiteral("/plainapp/");
    installCdLibrary(app, {});
    // installCdLibrary always writes the settings, and even with no images they would switch the
    // system's drives off.
    ASSERT_TRUE(QFile::remove(app + QStringLiteral("CDRipper.ini")));
    CDRipIntf intf(app + QStringLiteral("CDRip3.dll"));
    intf.start();
    ASSERT_TRUE(intf.CDRipReady());
    // The number of drives depends on the machine. With none the loop checks nothing, and the
    // empty name past the end is still tested.
    for (int i = 0; i < intf.CR_GetNumCDROM(); ++i) {
        EXPECT_FALSE(intf.driveName(i).isEmpty()) << i;
        TCDROMParams p{};
        ASSERT_EQ(intf.CR_GetCDROMParameters(&p), CR_OK);
        EXPECT_EQ(p.IsImage, 0);
    }
    EXPECT_EQ(intf.driveName(intf.CR_GetNumCDROM()), QString());
}

// Each sheet becomes a drive of its own. Two are accepted; the others have one defect each and
// must read as no disc.
TEST(CDRipBinding, CueSheetsAreReadOnlyWithFilesOfTheirOwnFolder)
{
    const QString root = CdTestImages::folder() + QStringLiteral("/sheets");
    const QString dir = root + QStringLiteral("/disc");
    // Makes the parent folders too, which the files written next need. folder.bin is a directory
    // on purpose, for the case that names it as a BIN.
    QDir().mkpath(dir + QStringLiteral("/folder.bin"));
    const QByteArray sector(2352, '\x11');
    for (const QString &bin :
         {root + QStringLiteral("/outside.bin"), dir + QStringLiteral("/a.bin")}) {
        QFile f(bin);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(sector.repeated(10));
    }
    QProcess sox; // a WAV that can't be a CD's: mono, 48 kHz
    sox.start(QStringLiteral("sox"),
              {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("48000"),
               QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-b"),
               QStringLiteral("16"), dir + QStringLiteral("/mono.wav"), QStringLiteral("synth"),
               QStringLiteral("0.1"), QStringLiteral("sine")});
    ASSERT_TRUE(sox.waitForFinished(60000) && sox.exitCode() == 0);

    const QByteArray track = "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
    struct Case
    {
        const char *what;
        QByteArray sheet;
        int result; // of ReadDiscInfo: 0 read, 6 no disc
    };
    // The first case has its foreign folder dropped and finds a.bin beside the sheet. By contrast
    // outside.bin does exist, so its refusal is due to the path and not to a missing file; b.bin
    // is never made.
    const Case cases[] = {
        {"a full path of another machine: the file of that name here",
         "FILE \"C:\\Rips\\a.bin\" BINARY\n" + track, 0},
        {"a name without quotes, keywords in any case",
         "file a.bin binary\n  track 01 audio\n    index 01 00:00:00\n", 0},
        {"a name that leads out of the folder", "FILE \"../outside.bin\" BINARY\n" + track, 6},
        {"a second track's file is missing",
         "FILE \"a.bin\" BINARY\n" + track +
             "FILE \"b.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n",
         6},
        {"a folder for a file", "FILE \"folder.bin\" BINARY\n" + track, 6},
        {"a WAV that is not CD audio", "FILE \"mono.wav\" WAVE\n" + track, 6},
        {"a BIN given as a WAV", "FILE \"a.bin\" WAVE\n" + track, 6},
        {"a file type not read", "FILE \"a.bin\" MP3\n" + track, 6},
        {"a track without INDEX 01",
         "FILE \"a.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 00 00:00:00\n", 6},
        {"positions that go backwards",
         "FILE \"a.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:05\n"
         "  TRACK 02 AUDIO\n    INDEX 01 00:00:02\n",
         6},
        {"a TRACK before any FILE", track + "FILE \"a.bin\" BINARY\n", 6},
        {"a frame number past 74",
         "FILE \"a.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:75\n", 6},
    };
    QStringList sheets;
    for (const Case &c : cases) {
        // Named by position, 0.cue, 1.cue and so on, so drive i belongs to cases[i].
        sheets << dir + QStringLiteral("/%1.cue").arg(sheets.size());
        QFile f(sheets.back());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.sheet);
    }
    installCdLibrary(root + QStringLiteral("/app/"), sheets);
    CDRipIntf intf(root + QStringLiteral("/app/CDRip3.dll"));
    intf.start();
    ASSERT_TRUE(intf.CDRipReady());
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        intf.SelectCDROM(int(i));
        TDiscInfo r;
        ASSERT_EQ(intf.ReadDiscInfo(r), cases[i].result);
        if (cases[i].result == 0) {
            // a.bin holds 10 sectors, and its only track runs to the end of the file.
            EXPECT_EQ(r.Tracks[1].LengthSectors, 10);
        }
    }
}

// When the settings are refused the library still starts, with its defaults. Each variant takes
// the place of the same CDRipper.ini and is read by a new interface.
TEST(CDRipBinding, ASettingsFileThatCannotBeReadWholeGivesTheDefaults)
{
    const QString app = CdTestImages::folder() + QStringLiteral("/badini/");
    const QString ini = app + QStringLiteral("CDRipper.ini");
    const QString listed = QStringLiteral("Listed disc");
    auto listedDrives = [&] {
        CDRipIntf intf(app + QStringLiteral("CDRip3.dll"));
        intf.start();
        EXPECT_TRUE(intf.CDRipReady());
        int n = 0;
        // Counted by name, not by the length of the list, because the defaults may bring in the
        // machine's own drives.
        for (int i = 0; i < intf.CR_GetNumCDROM(); ++i)
            n += intf.driveName(i) == listed;
        return n;
    };
    installCdLibrary(app, {CdTestImages::image(AudioDisc).cuePath}, {listed});
    // Shows that the image is listed while the file is good; without this the zeros below would
    // prove nothing.
    ASSERT_EQ(listedDrives(), 1);

    // Over 1 MiB, a FIFO, a link to a device: refused without waiting, the image unlisted.
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::Append));
    // Semicolons start a comment in an INI file, so the entries before them stay intact and only
    // the size is wrong.
    file.write(QByteArray(1024 * 1024, ';'));
    file.close();
    EXPECT_EQ(listedDrives(), 0) << "over the cap";
    // The old file has to go first: mkfifo, like the link made later, fails if the path exists.
    ASSERT_TRUE(QFile::remove(ini));
    ASSERT_EQ(::mkfifo(QFile::encodeName(ini).constData(), 0600), 0);
    // Opening a FIFO for reading normally waits for a writer, and there is none here, so a plain
    // open would hang the test.
    EXPECT_EQ(listedDrives(), 0) << "a FIFO";
    ASSERT_TRUE(QFile::remove(ini));
    // /dev/zero never comes to an end, so reading it whole would not finish.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), ini));
    EXPECT_EQ(listedDrives(), 0) << "a link to /dev/zero";
}
