// One entry from source to verdict: the verdict rules, the decoder command lines, the
// decoder bridges on real and broken files, the temporary file's deletion, and the steps
// of one entry with the real bridges and small analyzer scripts.
#include "APEThread.h"
#include "ConsoleApp.h"
#include "EngineTestSupport.h"
#include "EntryCheck.h"
#include "LocalPath.h"
#include "MessageList.h"
#include "ShortenEncoder.h"

#include <QCryptographicHash>
#include <QTemporaryDir>

#include <unistd.h>

using namespace testsupport;

namespace {

// The bytes are read as UTF-8, which checkBridge needs for its non-ASCII file name.
QString S(const char *text)
{
    return QString::fromUtf8(text);
}

// Digest of the whole file. Tests take it before and after a run to show that a source keeps every
// byte.
QByteArray sha(const QString &path)
{
    return QCryptographicHash::hash(readAll(path), QCryptographicHash::Sha256);
}

// Makes path impossible to delete: the immutable flag as root, a read-only folder otherwise.
// Returns a command that undoes it, or an empty one when neither works here.
std::function<void()> makeUndeletable(const QString &path)
{
    // Deleting a file on POSIX needs write permission on its folder, not on the file, so the
    // folder loses its write bit. Root is not bound by these bits and needs the flag below.
    if (geteuid() != 0) {
        // Drops the last path part: "/t/app/temp.wav" gives "/t/app".
        const QString folder = path.section(u'/', 0, -2);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        // The folder name is captured by value because the returned function outlives this call.
        return [folder] {
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner);
        };
    }
    QProcess p;
    p.start(S("chattr"), {S("+i"), path});
    // waitForFinished() also returns false when the program could not start, so a missing chattr
    // ends here too, like a file system that refuses the flag.
    if (!p.waitForFinished() || p.exitCode() != 0)
        return {};
    // The caller must run this before its temporary folder is removed, since an immutable file
    // cannot be deleted even by root.
    return [path] {
        QProcess q;
        q.start(S("chattr"), {S("-i"), path});
        q.waitForFinished();
    };
}

} // namespace

// Word, percentage and sentence are worked out from the same line but judged separately:
// lower-case "cdda" with 90% gives the word ERROR and still the number 90. When a line names both
// sources, CDDA wins over MPEG.
TEST(Verdict, Table)
{
    const MessageList messages;
    // percent is -1 unless whole digits set off by a blank stand right before the "%". So "97.5%"
    // gives neither 97 nor 5, and "x7%" does not give 7. The -1 also shows up in the translated
    // sentence. "Could not qualify" shares the word ERROR with unknown lines but has its own
    // sentence.
    const struct
    {
        const char *line;
        const char *word;
        int percent;
        const char *translated;
    } cases[] = {
        {"This track looks like CDDA with probability 97%", "CDDA", 97,
         "this track is CDDA with probability 97%"},
        {"This track looks like MPEG with probability 100%", "MPEG", 100,
         "this track is MPEG with probability 100%"},
        {"MPEG or CDDA with probability 55%", "CDDA", 55, "this track is CDDA with probability 55%"},
        {"looks like cdda with probability 90%", "ERROR", 90, "unknown error during analyzing"},
        {"looks like mpeg", "ERROR", -1, "unknown error during analyzing"},
        {"CDDA but no percentage", "CDDA", -1, "this track is CDDA with probability -1%"},
        {"CDDA 97.5%", "CDDA", -1, "this track is CDDA with probability -1%"},
        {"CDDA%", "CDDA", -1, "this track is CDDA with probability -1%"},
        {"CDDA with probability x7%", "CDDA", -1, "this track is CDDA with probability -1%"},
        {"Could not qualify", "ERROR", -1, "could not qualify the source of this track"},
        {"", "ERROR", -1, "unknown error during analyzing"},
    };
    for (const auto &c : cases) {
        const QString line = S(c.line);
        EXPECT_EQ(VerdictWord(line), S(c.word)) << c.line;
        EXPECT_EQ(ExtractPercent(line), c.percent) << c.line;
        EXPECT_EQ(TranslateVerdict(line, messages), S(c.translated)) << c.line;
    }

    // The verdict is neither the first nor the last element: a progress line that also holds a
    // percentage stands before it, and two blank lines follow it.
    QStringList output{S("progress 50%"), S("This track looks like CDDA with probability 97%"),
                       QString(), QString()};
    EXPECT_EQ(takeVerdictLine(output), S("This track looks like CDDA with probability 97%"));
    // With nothing but blank lines the answer is an empty string, which the table above maps to
    // ERROR and -1.
    QStringList blank{QString(), QString()};
    EXPECT_EQ(takeVerdictLine(blank), QString());
}

TEST(EntryCommands, KindsAndCommandLines)
{
    // The extension decides, whatever its case. "/m.d/noext" has its only dot in the folder name,
    // which must not count, and "0:5.cda" is no ordinary path at all.
    const struct
    {
        const char *entry;
        EntryType type;
    } kinds[] = {{"/m/a.FLAC", EntryType::FLAC}, {"/m/a.flac", EntryType::FLAC},
                 {"/m/a.Flac", EntryType::FLAC}, {"/m/b.wav", EntryType::WAV},
                 {"/m/c.ape", EntryType::APE},   {"/m/d.shn", EntryType::SHN},
                 {"/m/e.PAC", EntryType::PAC},   {"0:5.cda", EntryType::CDA},
                 {"/m/x.mp3", EntryType::Other}, {"/m.d/noext", EntryType::Other}};
    for (const auto &k : kinds)
        EXPECT_EQ(entryTypeOf(S(k.entry)), k.type) << k.entry;

    const ProgramFolder folder(S("/opt/Kestrelmarch"));
    // The blank and the quotes must arrive inside one list element, unchanged, because arguments
    // are passed as a list and not as a shell line.
    const QString file = S("/m/my \"song\".x");
    // The folder is given without a closing "/", yet the paths built from it must have one.
    const QString temp = S("/opt/Kestrelmarch/temp.wav");
    // The order of the arguments is part of each decoder's contract: APE and FLAC take the source
    // first, SHN and PAC take "-x" first. FLAC gets its target joined to the option as a single
    // argument.
    const struct
    {
        EntryType type;
        const char *program;
        QStringList args;
    } calls[] = {
        {EntryType::APE, "Codecs/APE/MAC.EXE", {file, temp, S("-d")}},
        {EntryType::FLAC, "Codecs/FLAC/FLAC.EXE", {file, S("-d"), S("--output-name=") + temp}},
        {EntryType::SHN, "Codecs/SHN/Shortn32.EXE", {S("-x"), file, temp}},
        {EntryType::PAC, "Codecs/LPAC/lpac.exe", {S("-x"), file, temp}},
    };
    for (const auto &c : calls) {
        const auto call = decoderCall(folder, c.type, file);
        // The next lines dereference the call, so an empty one has to end the test here.
        ASSERT_TRUE(call);
        EXPECT_EQ(call->program, S("/opt/Kestrelmarch/") + S(c.program));
        EXPECT_EQ(call->arguments, c.args);
    }
    // A WAV is analysed where it lies and an unknown type has no decoder, so neither yields a
    // command.
    EXPECT_FALSE(decoderCall(folder, EntryType::WAV, file));
    EXPECT_FALSE(decoderCall(folder, EntryType::Other, file));
    const ProgramCall analyzer = analyzerCall(folder, S("/m/b.wav"));
    EXPECT_EQ(analyzer.program, S("/opt/Kestrelmarch/Codecs/Analyzer/auCDtect.exe"));
    EXPECT_EQ(analyzer.arguments, (QStringList{S("-mS0"), S("/m/b.wav")}));
}

// Program folder and source WAV are built once and shared by all tests of this suite. Every decode
// also goes to the same temp.wav, so a test must remove that file before each run or it could be
// judging the result of the run before.
class Bridges : public ::testing::Test
{
protected:
    // Owned by the suite: created in SetUpTestSuite and deleted in TearDownTestSuite, which
    // removes the folder with all fixtures in it.
    static inline QTemporaryDir *dir = nullptr;
    // Ends in "/", since bridge() appends the program's relative path directly.
    static inline QString app;
    static inline QString wav; // the 16-bit stereo source of every fixture

    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        // The empty script means no analyzer is installed; these tests only run decoders.
        app = makeProgramFolder(dir->path(), QByteArray());
        wav = dir->filePath(S("source.wav"));
        makeWav(wav, 1.0);
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }

    // Runs a bridge through the runner; returns its exit code.
    static quint32 bridge(const char *program, const QStringList &args)
    {
        // The console lines are dropped, as these tests judge a bridge by its exit code and its
        // files.
        QStringList out;
        return RunConsoleApp(app + S(program), args, out);
    }

    // Compares format and samples rather than whole files, so a decoder may write a different WAV
    // header.
    static void expectSameAudio(const QString &decoded)
    {
        int bits = 0, channels = 0;
        const QByteArray data = wavData(decoded, &bits, &channels);
        EXPECT_EQ(bits, 16);
        EXPECT_EQ(channels, 2);
        // Two empty arrays would compare equal, so a WAV without samples has to be caught
        // separately.
        EXPECT_FALSE(data.isEmpty());
        // Comparing to a bool first keeps a mismatch from printing both sample arrays.
        EXPECT_TRUE(data == wavData(wav)) << "decoded samples differ from the source";
    }

    // The decoder's command for each file name, then the same with a broken file.
    static void checkBridge(EntryType type, const QString &good, const QString &cut)
    {
        // type must be one that decoderCall has a command for, because run() dereferences the
        // result unchecked.
        const ProgramFolder folder(app);
        const QString temp = folder.tempWav();
        const auto run = [&](const QString &file) {
            const auto call = decoderCall(folder, type, file);
            QStringList out;
            return RunConsoleApp(call->program, call->arguments, out);
        };
        // Names a decoder could take for an option or a protocol, or that need quoting.
        for (const char *name : {"plain", "-d", "with blank", "it's \"quoted\"", "Zoë–ü",
                                 "http:x", "--output-name=evil"}) {
            // The odd name gets the extension of the good file: "-d" and "src.flac" make
            // "-d.flac".
            const QString copy = dir->filePath(S(name) + good.mid(good.lastIndexOf(u'.')));
            // QFile::copy does not overwrite, so a copy left under this name would make the next
            // line fail.
            QFile::remove(copy);
            // A failed ASSERT leaves only this helper; the calling test goes on after it.
            ASSERT_TRUE(QFile::copy(good, copy));
            const QByteArray before = sha(copy);
            // Otherwise the correct WAV of the previous name would hide a decode that wrote
            // nothing.
            QFile::remove(temp);
            EXPECT_EQ(run(copy), 0u) << name;
            expectSameAudio(temp);
            EXPECT_EQ(sha(copy), before) << "the source was changed: " << name;
            // Partial output would lie beside temp.wav in the program folder, so that folder is
            // searched after success as well as after failure.
            EXPECT_EQ(QDir(app).entryList({S("*.part*")}, QDir::Files), QStringList());
        }
        // A cut file and a text file: no WAV at the target, a failed exit, nothing left over.
        writeFile(dir->filePath(S("text.x")), "not audio at all\n");
        // The decoder follows from type and not from the file name, so "text.x" reaches the same
        // bridge as the cut file.
        for (const QString &bad : {cut, dir->filePath(S("text.x"))}) {
            // The file must be absent before the run, or its absence afterwards would prove
            // nothing.
            QFile::remove(temp);
            const QByteArray before = sha(bad);
            EXPECT_NE(run(bad), 0u) << bad.toStdString();
            EXPECT_FALSE(QFile::exists(temp)) << bad.toStdString();
            EXPECT_EQ(sha(bad), before);
            EXPECT_EQ(QDir(app).entryList({S("*.part*")}, QDir::Files), QStringList());
        }
    }

    // Writes the first part of a file next to it and keeps the extension: "src.flac" becomes
    // "src.flac.cut.flac". The name does not depend on share, so a second cut of the same file
    // replaces the first and each must be used before the next is made.
    static QString cutCopy(const QString &file, double share)
    {
        const QByteArray all = readAll(file);
        const QString cut = file + S(".cut") + file.mid(file.lastIndexOf(u'.'));
        // The product is rounded down: half of 1001 bytes is 500.
        writeFile(cut, all.left(qsizetype(all.size() * share)));
        return cut;
    }
};

TEST_F(Bridges, Flac)
{
    const QString flac = dir->filePath(S("src.flac"));
    makeFlac(wav, flac);
    checkBridge(EntryType::FLAC, flac, cutCopy(flac, 0.5));

    // A 24-bit mono source still gives a 16-bit WAV at its own rate and channels.
    const QString wide = dir->filePath(S("wide.wav")), wideFlac = dir->filePath(S("wide.flac"));
    // sox has no input file here (-n) and generates half a second of a 440 Hz tone at 48000 Hz,
    // mono, 24 bits.
    runTool(S("sox"), {S("-n"), S("-r"), S("48000"), S("-c"), S("1"), S("-b"), S("24"), wide,
                       S("synth"), S("0.5"), S("sine"), S("440")});
    makeFlac(wide, wideFlac);
    const QString temp = ProgramFolder(app).tempWav();
    QFile::remove(temp);
    EXPECT_EQ(bridge("Codecs/FLAC/FLAC.EXE", {wideFlac, S("-d"), S("--output-name=") + temp}), 0u);
    int bits = 0, channels = 0;
    // Half a second at 48000 Hz is 24000 samples, and one channel of 16 bits takes 2 bytes for
    // each: 48000 bytes. Output left at 24 bits would have 72000.
    EXPECT_EQ(wavData(temp, &bits, &channels).size(), 24000 * 2);
    EXPECT_EQ(bits, 16);
    EXPECT_EQ(channels, 1);

    // Damaged frames in a source of any width fail the decode: no WAV, a failed exit.
    for (int width : {16, 24}) {
        const QString noise = dir->filePath(QStringLiteral("noise%1.wav").arg(width));
        const QString good = dir->filePath(QStringLiteral("noise%1.flac").arg(width));
        makeWav(noise, 3.0, width);
        makeFlac(noise, good);
        const QByteArray bytes = readAll(good);
        // These are shares of the file size, so the damage falls at several depths while the start
        // of the file stays intact and the decoder begins normally. FLAC frames carry checksums,
        // which lets even a single changed byte be noticed.
        for (double at : {0.3, 0.5, 0.6, 0.9}) {
            for (int length : {1, 8}) {
                // Each round starts from the intact bytes, so damage from earlier rounds does not
                // add up.
                QByteArray damaged = bytes;
                const qsizetype from = qsizetype(damaged.size() * at);
                // XOR with a value other than zero changes every byte it touches, so no round can
                // leave the file as it was.
                for (qsizetype i = from; i < from + length; ++i)
                    damaged[i] = char(damaged[i] ^ 0x5a);
                const QString file = dir->filePath(QStringLiteral("damaged.flac"));
                writeFile(file, damaged);
                QFile::remove(temp);
                EXPECT_NE(bridge("Codecs/FLAC/FLAC.EXE", {file, S("-d"), S("--output-name=") + temp}), 0u)
                    << width << " bits, damaged at " << at << " for " << length;
                EXPECT_FALSE(QFile::exists(temp)) << width;
            }
        }
        // Runs once for each width, after its eight damaged files, so a leftover from any of them
        // is found.
        EXPECT_EQ(QDir(app).entryList({S("*.part*")}, QDir::Files), QStringList()) << width;
    }
}

TEST_F(Bridges, NamesThatAreNotUtf8ReachTheDecoderByteForByte)
{
    const QString flac = dir->filePath(S("src2.flac"));
    makeFlac(wav, flac);
    // A lone 0xE9 byte followed by a blank is not valid UTF-8. The " -d" after it also tests that
    // the name stays one argument.
    const QByteArray raw = QFile::encodeName(dir->path()) + "/caf\xe9 -d.flac";
    // link() takes plain bytes, so the name is created without passing through a QString.
    ASSERT_EQ(::link(QFile::encodeName(flac).constData(), raw.constData()), 0);
    const QString entry = LocalPath::decode(raw);
    // Makes sure the entry really carries a raw byte; otherwise the run below would only test an
    // ordinary name.
    ASSERT_TRUE(LocalPath::hasRawBytes(entry));
    const ProgramFolder folder(app);
    QFile::remove(folder.tempWav());
    const auto call = decoderCall(folder, EntryType::FLAC, entry);
    QStringList out;
    EXPECT_EQ(RunConsoleApp(call->program, call->arguments, out), 0u);
    expectSameAudio(folder.tempWav());
    ::unlink(raw.constData()); // QTemporaryDir cannot remove a name that is not UTF-8
}

TEST_F(Bridges, MonkeysAudio)
{
    if (!haveTool(S("jmac")))
        GTEST_SKIP() << "jmac (libjmac-java) is not installed";
    const QString ape = dir->filePath(S("src.ape"));
    runTool(S("jmac"), {S("c2"), wav, ape});
    checkBridge(EntryType::APE, ape, cutCopy(ape, 0.5));
}

TEST_F(Bridges, Shorten)
{
    const QByteArray all = readAll(wav);
    const QByteArray data = wavData(wav);
    // The encoder takes header and samples apart. The header is all that stands before the sample
    // data in the WAV.
    const QByteArray header = all.left(all.indexOf(data));
    QList<qint16> samples(data.size() / 2);
    // Joins two bytes, low one first: 0x34 and 0x12 give 0x1234. The cast to qint16 restores the
    // sign, so 0xFF 0xFF becomes -1. quint8 keeps a byte above 0x7F from being sign-extended into
    // the high half.
    for (qsizetype i = 0; i < samples.size(); ++i)
        samples[i] = qint16(quint8(data[2 * i]) | quint8(data[2 * i + 1]) << 8);
    const QString shn = dir->filePath(S("src.shn"));
    writeFile(shn, encodeShorten(header, samples, 2));
    checkBridge(EntryType::SHN, shn, cutCopy(shn, 0.5));
    // ffmpeg ends a cut stream quietly wherever it is cut; the bridge must notice each time.
    const ProgramFolder folder(app);
    // From a file that is mostly missing to one that lacks about a thousandth of its bytes.
    for (double share : {0.1, 0.3, 0.7, 0.95, 0.999}) {
        QFile::remove(folder.tempWav());
        const QString cut = cutCopy(shn, share);
        EXPECT_NE(bridge("Codecs/SHN/Shortn32.EXE", {S("-x"), cut, folder.tempWav()}), 0u) << share;
        EXPECT_FALSE(QFile::exists(folder.tempWav())) << share;
    }
}

// The bridge must fail in the same way as a decoder that met a bad file: a non-zero exit and no
// WAV. That is what the entry steps turn into an extraction error.
TEST_F(Bridges, LpacSaysItCannotDecode)
{
    const QString pac = dir->filePath(S("src.pac"));
    writeFile(pac, "LPAC");
    const QString temp = ProgramFolder(app).tempWav();
    QFile::remove(temp);
    EXPECT_NE(bridge("Codecs/LPAC/lpac.exe", {S("-x"), pac, temp}), 0u);
    EXPECT_FALSE(QFile::exists(temp));
}

// googletest builds a new fixture object for each test, so logs, events and the program folder
// start fresh. A test must set app, through analyzerPrinting or makeProgramFolder, before it
// creates its ProgramFolder.
class OneEntry : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    MessageList messages;
    RecordingLogs logs;
    ProgramWait wait;
    // The lines shown to the user, in order, filled by the callback each test hands to EntryCheck.
    QStringList events;
    QString app;

    // An analyzer that writes its arguments to args.txt and prints the given verdict lines.
    void analyzerPrinting(const QByteArray &printf)
    {
        // The loop over "$@" writes one argument per line, so one with blanks stays whole. The
        // given text becomes the shell printf's format inside single quotes: a percent sign must
        // be written %%, \\r and \\n are expanded by printf, and a single quote would end the
        // string.
        app = makeProgramFolder(dir.path(), "for a in \"$@\"; do echo \"$a\"; done > \"$(dirname \"$0\")/args.txt\"\n"
                                            "printf '" + printf + "'\n");
    }
    QStringList analyzerArgs() const
    {
        // Skipping empty parts drops the piece after the last newline; an empty argument would
        // vanish as well.
        return QString::fromUtf8(readAll(app + S("Codecs/Analyzer/args.txt"))).split(u'\n', Qt::SkipEmptyParts);
    }
};

TEST_F(OneEntry, WavIsAnalysedInPlace)
{
    // Progress is overwritten with bare carriage returns and a blank line follows the verdict, so
    // the verdict has to be picked out from between them.
    analyzerPrinting("Analysing...\\r\\n50%%\\r100%%\\r\\nThis track looks like CDDA with probability 97%%\\r\\n\\r\\n");
    const ProgramFolder folder(app);
    EntryCheck check(folder, messages, logs, wait, [&](const QString &t) { events << t; });
    const QString song = dir.filePath(S("-odd name.wav"));
    makeWav(song, 0.2);
    const QByteArray before = sha(song);

    const QString wavPath = check.decode(1, song, EntryType::WAV);
    // For a WAV the path to analyse is the source itself, so no temporary file may appear, as
    // checked at the end.
    EXPECT_EQ(wavPath, song);
    // The steps run in this order: decode, testResult, analyse, reportVerdict. A false result here
    // means there is nothing to analyse.
    ASSERT_TRUE(check.testResult(wavPath, EntryType::WAV, S("-odd name.wav"), 1));
    check.analyse(wavPath);
    // No analyzer output is passed in; the verdict comes from what the preceding analyse()
    // collected.
    const Verdict v = check.reportVerdict(S("-odd name.wav"), 1);

    EXPECT_EQ(analyzerArgs(), (QStringList{S("-mS0"), song}));
    EXPECT_EQ(v.word, S("CDDA"));
    EXPECT_EQ(v.percent, 97);
    // There is no "Extracted successfully" line, since nothing was extracted.
    EXPECT_EQ(events, (QStringList{S("Currently processing: ") + song,
                                   S("  Conclusion: this track is CDDA with probability 97%")}));
    EXPECT_EQ(logs.calls, (QStringList{S("entry 1 ") + song,
                                       S("verdict -odd name.wav CDDA 97 1 | this track is CDDA with probability 97%")}));
    EXPECT_FALSE(QFile::exists(folder.tempWav()));
    EXPECT_EQ(sha(song), before);
}

TEST_F(OneEntry, FlacIsDecodedAnalysedAndItsTempFileDeleted)
{
    analyzerPrinting("This track looks like MPEG with probability 88%%\\n");
    const ProgramFolder folder(app);
    EntryCheck check(folder, messages, logs, wait, [&](const QString &t) { events << t; });
    const QString wavSrc = dir.filePath(S("s.wav")), flac = dir.filePath(S("a song.Flac"));
    makeWav(wavSrc, 0.2);
    makeFlac(wavSrc, flac);
    // A leftover from an earlier run must not pass for this decode's result.
    writeFile(folder.tempWav(), "stale");

    const QString wavPath = check.decode(2, flac, EntryType::FLAC);
    EXPECT_EQ(wavPath, folder.tempWav());
    // Nothing the decoder printed may remain, or it could mix with the analyzer's lines when the
    // verdict is taken.
    EXPECT_TRUE(wait.ConsoleOutput().isEmpty());
    ASSERT_TRUE(check.testResult(wavPath, EntryType::FLAC, S("a song.Flac"), 1));
    // Equal samples show that the stale file was replaced and not accepted as the result.
    EXPECT_EQ(wavData(wavPath), wavData(wavSrc));
    check.analyse(wavPath);
    EXPECT_EQ(analyzerArgs(), (QStringList{S("-mS0"), folder.tempWav()}));
    check.reportVerdict(S("a song.Flac"), 1);
    // The return value tells whether the file is still there, so false means it was deleted.
    EXPECT_FALSE(check.DeleteTempWav(false));
    EXPECT_FALSE(QFile::exists(folder.tempWav()));
    EXPECT_EQ(events, (QStringList{S("Currently processing: ") + flac, S("  Extracted successfully"),
                                   S("  Conclusion: this track is MPEG with probability 88%")}));
    // Skips the first call, the entry line, whose form WavIsAnalysedInPlace checks in full.
    EXPECT_EQ(logs.calls.mid(1), (QStringList{S("extracted"),
                                              S("verdict a song.Flac MPEG 88 1 | this track is MPEG with probability 88%"),
                                              S("temp deleted")}));
}

TEST_F(OneEntry, FailuresGiveClearAnswers)
{
    app = makeProgramFolder(dir.path(), QByteArray()); // no analyzer at all
    const ProgramFolder folder(app);
    EntryCheck check(folder, messages, logs, wait, [&](const QString &t) { events << t; });
    const QString broken = dir.filePath(S("broken.flac")), pac = dir.filePath(S("x.pac"));
    writeFile(broken, "fLaC but not really");
    writeFile(pac, "LPAC");
    const QString extractError = S("  Error while extracting! Check your rights, free some space if needed and ensure the file is valid.");

    // Four different causes: a broken stream, a format the bridge cannot decode, a type without a
    // decoder and a missing file. All must end in the same message.
    for (const QString &entry : {broken, pac, dir.filePath(S("tune.mp3")), dir.filePath(S("gone.flac"))}) {
        // One EntryCheck serves all four entries, so the records are emptied to keep each round
        // apart.
        events.clear();
        logs.calls.clear();
        const QString wavPath = check.decode(1, entry, entryTypeOf(entry));
        EXPECT_FALSE(check.testResult(wavPath, entryTypeOf(entry), entry.section(u'/', -1), 3));
        // The first event is the "Currently processing" line. After the error text an empty line
        // closes the entry, because no conclusion will follow.
        EXPECT_EQ(events.mid(1), (QStringList{extractError, QString()})) << entry.toStdString();
        EXPECT_EQ(logs.calls.last(), S("extraction failed ") + entry.section(u'/', -1) + S(" 3"));
    }

    // An analyzer that cannot start: its error text, then an ERROR verdict (message 133).
    events.clear();
    logs.calls.clear();
    const QString song = dir.filePath(S("ok.wav"));
    makeWav(song, 0.1);
    // decode() is left out on purpose of this step, so the events below start with the analyzer's
    // error and not with a processing line.
    check.analyse(song);
    const Verdict v = check.reportVerdict(S("ok.wav"), 1);
    const QString missing = S("Could not find file ") + folder.analyzer();
    // The same text is indented by two blanks for the user and logged without them.
    EXPECT_EQ(events, (QStringList{S("  ") + missing, S("  Conclusion: unknown error during analyzing")}));
    EXPECT_EQ(logs.calls.first(), S("failed ") + missing);
    EXPECT_EQ(v.word, S("ERROR"));
}

TEST_F(OneEntry, DeleteTempWav)
{
    app = makeProgramFolder(dir.path(), QByteArray());
    const ProgramFolder folder(app);
    EntryCheck check(folder, messages, logs, wait, [&](const QString &t) { events << t; });

    // Read-only: deleted all the same.
    writeFile(folder.tempWav(), "x");
    // The file's own write bit does not matter for deletion on POSIX, as the folder stays
    // writable.
    QFile::setPermissions(folder.tempWav(), QFileDevice::ReadOwner);
    EXPECT_FALSE(check.DeleteTempWav(false));
    EXPECT_FALSE(QFile::exists(folder.tempWav()));
    EXPECT_EQ(logs.calls, QStringList{S("temp deleted")});
    EXPECT_TRUE(events.isEmpty());

    writeFile(folder.tempWav(), "x");
    const auto undo = makeUndeletable(folder.tempWav());
    if (!undo)
        GTEST_SKIP() << "no way to make a file undeletable here";
    // Forgets the "temp deleted" entry of the first part, so that the quiet call can be checked
    // against an empty list.
    logs.calls.clear();
    // The argument silences only the report; the result still says that the file remains.
    EXPECT_TRUE(check.DeleteTempWav(true)); // quiet: nothing reported
    EXPECT_TRUE(logs.calls.isEmpty());
    EXPECT_TRUE(check.DeleteTempWav(false));
    // The checks before this are EXPECTs, which do not leave the test, so the file is unlocked
    // even when one fails and the folder can be removed.
    undo();
    // Two attempts failed but one message is expected, the one from the call that was not quiet.
    EXPECT_EQ(events, QStringList{S("Couldn't delete tempfile for some reason!")});
    EXPECT_EQ(logs.calls, QStringList{S("temp not deleted")});
}
