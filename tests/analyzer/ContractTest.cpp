// The program's contract with the check run, and its verdicts on a few generated files of
// each kind. The files are made once, in a temporary folder, with sox, lame and ffmpeg.
#include "ProcessRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

namespace fs = std::filesystem;

namespace {

fs::path g_dir;

std::string file(const std::string &name)
{
    return (g_dir / name).string();
}

void run(const std::vector<std::string> &argv)
{
    const ProcessResult r = runProcess(argv);
    ASSERT_EQ(r.exitCode, 0) << argv[0] << " failed: " << r.err;
}

void copyBytes(const std::string &from, const std::string &to, std::uintmax_t count)
{
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    std::vector<char> buf(count);
    in.read(buf.data(), std::streamsize(count));
    out.write(buf.data(), in.gcount());
}

// A noise-rich mix that reaches 22 kHz: coloured noise with a slow envelope, plucks, a sweep.
void makeGenuine(const std::string &out, int seconds, const std::string &noise, const std::string &extra = {})
{
    const std::string d = std::to_string(seconds);
    run({"sox", "-n", "-r", "44100", "-c", "2", "-b", "32", "-e", "float", file("n.wav"), "synth", d, noise, noise,
         "tremolo", "0.7", "60", "gain", "-12"});
    run({"sox", "-n", "-r", "44100", "-c", "2", "-b", "32", "-e", "float", file("p.wav"), "synth", d, "pluck", "220",
         "pluck", "330", "tremolo", "3", "90", "gain", "-6"});
    std::vector<std::string> mix = {"sox", "-m", file("n.wav"), file("p.wav"), "-b", "16", out, "remix", "1,2v0.3",
                                    "2,1v0.3"};
    if (!extra.empty())
        mix.push_back(extra);
    if (extra == "lowpass") {
        mix.push_back("-1");
        mix.push_back("12000");
    }
    for (const char *s : {"gain", "-n", "-2", "dither"})
        mix.push_back(s);
    run(mix);
}

// Synthetic speech over a bed of pink noise, 34 dB down: steady noise that keeps the top octave
// full, and speech that leaves the encoder bits to spare.
void makeSpeech(const std::string &out, int seconds)
{
    const std::string d = std::to_string(seconds);
    run({"espeak-ng", "-v", "en-us", "-s", "150", "-w", file("s.wav"),
         "The analyzer reads one sound file and prints whether it looks like genuine audio or a decoded lossy "
         "source, line by line, one track after another."});
    run({"sox", file("s.wav"), "-r", "44100", "-c", "2", "-b", "32", "-e", "float", file("sp.wav"), "remix", "1", "1",
         "pad", "0", d, "trim", "0", d, "gain", "-n", "-6"});
    run({"sox", "-n", "-r", "44100", "-c", "2", "-b", "32", "-e", "float", file("n.wav"), "synth", d, "pinknoise",
         "pinknoise", "gain", "-n", "-34"});
    run({"sox", "-m", file("sp.wav"), file("n.wav"), "-b", "16", out, "dither"});
}

// Sparse plucked notes that decay in a reverberant room, peaking 20 dB under full scale (about
// -35 dBFS RMS), rendered at 96 kHz and brought to 44.1 kHz by `converter` (sox with a steep
// filter, or ffmpeg): the quiet acoustic master whose converter wall near 20-21 kHz, with little
// above it, must not pass for an encoder's lowpass.
void makeQuietPlucks(const std::string &out, const std::vector<std::string> &converter)
{
    // sox's -R: the same noise (the plucks' excitation, the dither) in every run, so that the
    // quiet decodes' measurements do not move from one run of the tests to the next.
    std::vector<std::string> concat = {"sox", "-R"};
    int i = 0;
    for (const char *note : {"C3", "G3", "E4", "A2", "D4", "B3", "F3"}) {
        const std::string part = file("note" + std::to_string(i++) + ".wav");
        run({"sox", "-R", "-n", "-r", "96000", "-c", "1", "-b", "24", part, "synth", "2", "pluck", note, "fade", "0", "2",
             "0.4"});
        concat.push_back(part);
    }
    for (const char *s : {"-c", "2", "-b", "24"})
        concat.push_back(s);
    concat.push_back(file("q96.wav"));
    for (const char *s : {"reverb", "40", "50", "60", "gain", "-n", "-20"})
        concat.push_back(s);
    run(concat);
    std::vector<std::string> convert = converter;
    for (std::string &a : convert) {
        if (a == "IN")
            a = file("q96.wav");
        else if (a == "OUT")
            a = out;
    }
    run(convert);
    for (int k = 0; k < i; ++k)
        fs::remove(file("note" + std::to_string(k) + ".wav"));
    fs::remove(file("q96.wav"));
}

void lameRoundTrip(const std::string &src, const std::vector<std::string> &opts, const std::string &out)
{
    std::vector<std::string> enc = {"lame", "--quiet"};
    enc.insert(enc.end(), opts.begin(), opts.end());
    enc.push_back(src);
    enc.push_back(file("x.mp3"));
    run(enc);
    run({"lame", "--quiet", "--decode", file("x.mp3"), out});
}

// Single notes of FluidR3 GM left to ring out (analyzer/eval/midi_gen.py 1 25 notes), rendered
// by fluidsynth at 96 kHz, peaking 18 dB under full scale and brought to 44.1 kHz by sox's steep
// linear-phase filter without dither: before the analyzer asked for a frame grid, this genuine
// master was called MPEG at 94 % (a steep wall, little above it, top bands that die away).
void makeRingingNotes(const std::string &out)
{
    static const unsigned char midi[] = {
        0x4d, 0x54, 0x68, 0x64, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x01, 0x01, 0xe0, 0x4d, 0x54, 0x72,
        0x6b, 0x00, 0x00, 0x00, 0x4c, 0x00, 0xff, 0x51, 0x03, 0x09, 0x70, 0x3c, 0x00, 0xc0, 0x08, 0x00, 0xb0,
        0x07, 0x7b, 0x00, 0xb0, 0x0a, 0x52, 0x00, 0xb0, 0x40, 0x7f, 0x82, 0x38, 0x90, 0x49, 0x4a, 0x8d, 0x66,
        0x80, 0x49, 0x00, 0x8e, 0x51, 0x90, 0x4a, 0x52, 0x99, 0x5c, 0x80, 0x4a, 0x00, 0x97, 0x01, 0x90, 0x4c,
        0x26, 0x9d, 0x12, 0x80, 0x4c, 0x00, 0x86, 0x6e, 0x90, 0x47, 0x5e, 0x88, 0x35, 0x80, 0x47, 0x00, 0x61,
        0x90, 0x4a, 0x34, 0x9a, 0x66, 0x80, 0x4a, 0x00, 0x83, 0x60, 0xff, 0x2f, 0x00};
    std::ofstream(file("notes.mid"), std::ios::binary).write(reinterpret_cast<const char *>(midi), sizeof midi);
    run({"fluidsynth", "-ni", "-g", "0.5", "-r", "96000", "-F", file("notes96.wav"),
         "/usr/share/sounds/sf2/FluidR3_GM.sf2", file("notes.mid")});
    run({"sox", file("notes96.wav"), "-b", "24", file("notes96g.wav"), "gain", "-n", "-18"});
    run({"sox", file("notes96g.wav"), "-D", "-b", "16", out, "rate", "-v", "-L", "-s", "44100"});
    for (const char *work : {"notes.mid", "notes96.wav", "notes96g.wav"})
        fs::remove(file(work));
}

// Bursts of noise with a 1 ms attack, twenty a second: lame codes most of its granules as short
// blocks.
void makeClicks(const std::string &out)
{
    run({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", file("burst.wav"), "synth", "0.025", "pinknoise", "fade",
         "q", "0.001", "0.025", "0.02", "gain", "-10", "pad", "0", "0.025"});
    run({"sox", file("burst.wav"), out, "repeat", "239"});
    fs::remove(file("burst.wav"));
}

// lame encodes 96 kbps at 32 kHz; the decode is brought back to 44.1 kHz as a ripper would.
void lame96RoundTrip(const std::string &src, const std::string &out)
{
    lameRoundTrip(src, {"-b", "96"}, file("x32k.wav"));
    run({"sox", "-R", file("x32k.wav"), "-b", "16", out, "rate", "-v", "44100"});
    fs::remove(file("x32k.wav"));
}

void vorbisRoundTrip(const std::string &src, const std::string &quality, const std::string &out)
{
    run({"oggenc", "-Q", "-q", quality, src, "-o", file("x.ogg")});
    run({"oggdec", "-Q", file("x.ogg"), "-o", out});
}

void opusRoundTrip(const std::string &src, const std::string &bitrate, const std::string &out)
{
    run({"opusenc", "--quiet", "--bitrate", bitrate, src, file("x.opus")});
    run({"opusdec", "--quiet", "--rate", "44100", file("x.opus"), out});
}

void aacRoundTrip(const std::string &src, const std::string &rate, const std::string &out)
{
    run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", src, "-c:a", "aac", "-b:a", rate, file("x.m4a")});
    run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", file("x.m4a"), "-c:a", "pcm_s16le", out});
}

class AnalyzerFixtures : public ::testing::Environment
{
public:
    void SetUp() override
    {
        char tmpl[] = "/tmp/km-analyzer-test-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        g_dir = tmpl;
        makeGenuine(file("pink.wav"), 12, "pinknoise");
        makeGenuine(file("white.wav"), 12, "whitenoise");
        makeGenuine(file("limited.wav"), 12, "pinknoise", "lowpass");
        makeSpeech(file("speech.wav"), 12);
        lameRoundTrip(file("speech.wav"), {"-b", "320"}, file("speech_320.wav"));
        run({"sox", file("pink.wav"), file("dark.wav"), "lowpass", "4000", "lowpass", "6000"});
        run({"sox", file("pink.wav"), file("walled.wav"), "sinc", "-16000", "dither"});
        lameRoundTrip(file("pink.wav"), {"-b", "128"}, file("pink_128.wav"));
        lameRoundTrip(file("pink.wav"), {"-b", "192"}, file("pink_192.wav"));
        lameRoundTrip(file("pink.wav"), {"-V", "2"}, file("pink_v2.wav"));
        lameRoundTrip(file("white.wav"), {"-V", "0"}, file("white_v0.wav"));
        lameRoundTrip(file("pink.wav"), {"-b", "320"}, file("pink_320.wav"));
        aacRoundTrip(file("pink.wav"), "128k", file("pink_aac128.wav"));
        aacRoundTrip(file("white.wav"), "192k", file("white_aac192.wav"));
        aacRoundTrip(file("pink.wav"), "256k", file("pink_aac256.wav"));
        lame96RoundTrip(file("pink.wav"), file("pink_96.wav"));
        vorbisRoundTrip(file("pink.wav"), "3", file("pink_vorbis3.wav"));
        opusRoundTrip(file("pink.wav"), "128", file("pink_opus128.wav"));
        makeQuietPlucks(file("quiet_sox.wav"), {"sox", "-R", "IN", "-b", "16", "OUT", "rate", "-v", "-b", "90", "44100"});
        makeQuietPlucks(file("quiet_ffmpeg.wav"),
                        {"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", "IN", "-ar", "44100", "-sample_fmt", "s16", "OUT"});
        lameRoundTrip(file("quiet_sox.wav"), {"-b", "128"}, file("quiet_128.wav"));
        lame96RoundTrip(file("quiet_sox.wav"), file("quiet_96.wav"));
        // Genuine masters that end below 16 kHz, where a 32 kHz encode's spectrum ends.
        run({"sox", file("pink.wav"), file("walled14.wav"), "sinc", "-14000", "dither"});
        run({"sox", "-R", file("quiet_sox.wav"), file("quiet_walled.wav"), "sinc", "-13000", "dither"});
        aacRoundTrip(file("quiet_sox.wav"), "256k", file("quiet_aac256.wav"));
        makeRingingNotes(file("notes.wav"));
        makeClicks(file("clicks.wav"));
        lameRoundTrip(file("clicks.wav"), {"-b", "192"}, file("clicks_192.wav"));
        makeGenuine(file("short.wav"), 6, "pinknoise");
        run({"sox", file("pink.wav"), file("silent.wav"), "gain", "-75", "dither"});
        run({"sox", file("pink.wav"), "-r", "22050", file("rate22k.wav")});
        run({"sox", file("pink.wav"), "-b", "24", file("pcm24.wav")});
        run({"sox", file("pink.wav"), "-e", "float", "-b", "32", file("float.wav")});
        run({"sox", file("pink.wav"), file("mono.wav"), "remix", "1,2"});
        run({"sox", file("pink.wav"), "-e", "u-law", file("ulaw.wav")});
        fs::copy_file(file("pink_128.wav"), file("MPEG CDDA \"quoted\" track.wav"));
        fs::copy_file(file("short.wav"), file("CDDA-MPEG short.wav"));
        fs::copy_file(file("pink.wav"), file("-dash.wav"));
        std::ofstream(file("empty.wav")).close();
        std::ofstream(file("text.wav")) << "This is not a sound file.\n";
        copyBytes(file("pink.wav"), file("header-only.wav"), 30);
        copyBytes(file("pink.wav"), file("cut.wav"), fs::file_size(file("pink.wav")) / 2);
        for (const char *work : {"n.wav", "p.wav", "s.wav", "sp.wav"})
            fs::remove(file(work));
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(g_dir, ec);
    }
};

const auto *const g_env = ::testing::AddGlobalTestEnvironment(new AnalyzerFixtures);

ProcessResult analyze(const std::vector<std::string> &args)
{
    std::vector<std::string> argv = {KM_AUCDTECT};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProcess(argv);
}

const std::regex verdictForm("^This track looks like (CDDA|MPEG) with probability (0|[1-9][0-9]?|100)%$");

bool holdsAVerdictWord(const std::string &line)
{
    return line.find("CDDA") != std::string::npos || line.find("MPEG") != std::string::npos;
}

} // namespace

TEST(Contract, VerdictLineIsLastAndProgressRewritesOneLine)
{
    const ProcessResult r = analyze({"-mS0", file("pink.wav")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(std::regex_match(lastLine(r.out), verdictForm)) << lastLine(r.out);
    // Progress is one line rewritten with bare CRs, ended before the verdict.
    const std::string first = r.out.substr(0, r.out.find('\n'));
    EXPECT_NE(first.find('\r'), std::string::npos);
    EXPECT_NE(first.find("100%"), std::string::npos);
    EXPECT_FALSE(holdsAVerdictWord(first));
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2);
}

TEST(Contract, ErrorsEndInALineWithoutAVerdictWord)
{
    struct Case
    {
        const char *what;
        std::string path;
        const char *reason;
    };
    const Case cases[] = {
        {"missing", file("no such file.wav"), "Error: the file cannot be opened"},
        {"folder", g_dir.string(), "Error: the file cannot be opened"},
        {"empty", file("empty.wav"), "Error: the file is empty"},
        {"text named .wav", file("text.wav"), "Error: the file is not readable audio"},
        {"truncated header", file("header-only.wav"), "Error: the file is not readable audio"},
        {"truncated data", file("cut.wav"), "Error: the file is truncated"},
        {"u-law samples", file("ulaw.wav"), "Error: unsupported sample format"},
    };
    for (const Case &c : cases) {
        const ProcessResult r = analyze({"-mS0", c.path});
        EXPECT_NE(r.exitCode, 0) << c.what;
        EXPECT_EQ(lastLine(r.out), c.reason) << c.what;
        EXPECT_FALSE(r.err.empty()) << c.what;
    }
    for (const auto &args : std::vector<std::vector<std::string>>{{"-mS0"}, {"-x", file("pink.wav")},
                                                                   {file("pink.wav"), file("pink.wav")}}) {
        const ProcessResult r = analyze(args);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_FALSE(holdsAVerdictWord(lastLine(r.out))) << lastLine(r.out);
    }
}

TEST(Contract, TheFileNameNeverReachesTheVerdictLine)
{
    const ProcessResult lossy = analyze({"-mS0", file("MPEG CDDA \"quoted\" track.wav")});
    ASSERT_EQ(lossy.exitCode, 0) << lossy.err;
    EXPECT_EQ(lastLine(lossy.out).find("track.wav"), std::string::npos);
    EXPECT_TRUE(std::regex_match(lastLine(lossy.out), verdictForm));
    EXPECT_EQ(lossy.out.find("quoted"), std::string::npos);

    const ProcessResult shortOne = analyze({"-mS0", file("CDDA-MPEG short.wav")});
    EXPECT_EQ(lastLine(shortOne.out), "Could not qualify: the track is shorter than 10 seconds");
    EXPECT_FALSE(holdsAVerdictWord(shortOne.out));

    const ProcessResult missing = analyze({"-mS0", file("MPEG CDDA missing.wav")});
    EXPECT_FALSE(holdsAVerdictWord(missing.out)) << missing.out;
}

TEST(Contract, OptionsAndSampleFormats)
{
    EXPECT_EQ(analyze({"--help"}).exitCode, 0);
    EXPECT_EQ(analyze({"--version"}).exitCode, 0);
    // Without -mS0, after "--", a name that starts with a dash, other sample formats.
    for (const auto &args : std::vector<std::vector<std::string>>{
             {file("pink.wav")}, {"-mS0", "--", file("-dash.wav")}, {"-mS0", file("pcm24.wav")},
             {"-mS0", file("float.wav")}, {"-mS0", file("mono.wav")}}) {
        const ProcessResult r = analyze(args);
        EXPECT_EQ(r.exitCode, 0) << args.back() << r.err;
        EXPECT_EQ(lastLine(r.out).rfind("This track looks like CDDA", 0), 0u) << args.back() << ": " << lastLine(r.out);
    }
}

// The value of one `--features` measurement of a file (NaN when it is not printed).
double feature(const std::string &name, const std::string &path)
{
    const ProcessResult r = analyze({"--features", path});
    const std::string key = "\n" + name + "=";
    const std::size_t at = r.out.find(key);
    return r.exitCode == 0 && at != std::string::npos ? std::stod(r.out.substr(at + key.size())) : std::nan("");
}

TEST(Features, AacLatticeStandsOutOnDecodesAndNotOnTheirSources)
{
    // The quiet plucks' 256 kbps decode zeroes too few lines for the KBD grid's sharpness to
    // stand out; the lines it keeps still lie on the quantisation lattice.
    for (const char *decode : {"pink_aac128.wav", "white_aac192.wav", "pink_aac256.wav", "quiet_aac256.wav"})
        EXPECT_GT(feature("lattice_aac", file(decode)), 0.3) << decode;
    // Genuine sources (and an MP3 decode, whose lines lie on no AAC lattice), in each sample
    // format and channel count.
    for (const char *other : {"pink.wav", "white.wav", "quiet_sox.wav", "quiet_ffmpeg.wav", "notes.wav", "mono.wav",
                              "pcm24.wav", "float.wav", "speech.wav", "pink_128.wav"})
        EXPECT_LT(feature("lattice_aac", file(other)), 0.05) << other;
}

// lame's decodes, whose encoder had bits to spare at 320 kbps and V0, keep their lines on MP3's
// lattice, in long blocks and in the short blocks of a track of attacks; genuine sources and an
// AAC decode (another lattice, another grid) do not.
TEST(Features, Mp3LatticeStandsOutOnDecodesAndNotOnTheirSources)
{
    for (const char *decode : {"pink_128.wav", "pink_192.wav", "pink_v2.wav", "white_v0.wav", "pink_320.wav",
                               "speech_320.wav", "clicks_192.wav"})
        EXPECT_GT(feature("lattice_mp3", file(decode)), 0.3) << decode;
    for (const char *other : {"pink.wav", "white.wav", "quiet_sox.wav", "quiet_ffmpeg.wav", "notes.wav", "mono.wav",
                              "pcm24.wav", "float.wav", "speech.wav", "pink_aac256.wav", "clicks.wav"})
        EXPECT_LT(feature("lattice_mp3", file(other)), 0.05) << other;
}

// A 96 kbps encode, made at 32 kHz and brought back to 44.1 kHz, keeps its lines on MP3's lattice
// at 32 kHz (with that rate's scale-factor bands); genuine band-limited masters, measured there
// just the same, do not.
TEST(Features, Mp3LatticeAt32kHzStandsOutOnDecodesAndNotOnTheirSources)
{
    for (const char *decode : {"pink_96.wav", "quiet_96.wav"})
        EXPECT_GT(feature("lattice_mp3_32k", file(decode)), 0.3) << decode;
    for (const char *other : {"walled14.wav", "quiet_walled.wav"}) {
        EXPECT_GE(feature("lattice_mp3_32k_lines", file(other)), 100) << other;
        EXPECT_LT(feature("lattice_mp3_32k", file(other)), 0.05) << other;
    }
}

TEST(Verdicts, GeneratedFilesOfEachKind)
{
    struct Case
    {
        const char *name;
        const char *expected; // the start of the verdict line
    };
    const Case cases[] = {
        {"pink.wav", "This track looks like CDDA"},
        {"white.wav", "This track looks like CDDA"},
        {"limited.wav", "This track looks like CDDA"},
        {"speech.wav", "This track looks like CDDA"},
        {"speech_320.wav", "This track looks like MPEG"},
        {"pink_128.wav", "This track looks like MPEG"},
        {"pink_192.wav", "This track looks like MPEG"},
        {"pink_v2.wav", "This track looks like MPEG"},
        {"white_v0.wav", "This track looks like MPEG"},
        {"pink_320.wav", "This track looks like MPEG"},
        // Attacks twenty times a second: lame coded most granules as short blocks, whose lines lie
        // on their lattice.
        {"clicks_192.wav", "This track looks like MPEG"},
        {"pink_aac128.wav", "This track looks like MPEG"},
        {"white_aac192.wav", "This track looks like MPEG"},
        {"pink_aac256.wav", "This track looks like MPEG"},
        // Quiet plucks at AAC 256 kbps: the encoder zeroed no line the music kept, but the lines
        // it kept lie on its quantisation lattice.
        {"quiet_aac256.wav", "This track looks like MPEG"},
        {"pink_96.wav", "This track looks like MPEG"},
        // Opus leaves no grid the scans find; its 20 kHz cut with nothing above is no ground
        // for a CDDA verdict.
        {"pink_opus128.wav", "Could not qualify: nothing above where lossy encoders cut"},
        // A genuine master brick-walled at 16 kHz ends where lame's 128 kbps lowpass does.
        {"walled.wav", "Could not qualify: nothing above where lossy encoders cut"},
        {"dark.wav", "Could not qualify: too little high-frequency content to tell"},
        {"short.wav", "Could not qualify: the track is shorter than 10 seconds"},
        {"silent.wav", "Could not qualify: the track is nearly silent"},
        {"rate22k.wav", "Could not qualify: the sample rate is not 44.1 or 48 kHz"},
    };
    for (const Case &c : cases) {
        const ProcessResult r = analyze({"-mS0", "--no-progress", file(c.name)});
        EXPECT_EQ(r.exitCode, 0) << c.name << r.err;
        EXPECT_EQ(lastLine(r.out).rfind(c.expected, 0), 0u) << c.name << ": " << lastLine(r.out);
    }
}

// What the analyzer must not say. A quiet, sparse genuine master with a steep converter wall
// near 20-21 kHz, little above it and top bands that come and go as its notes decay is never
// called MPEG (it carries no codec's frame grid); nor is a decode of those same notes, which
// hides its grid, vouched for: lame's lowpass left nothing above 17 kHz. Vorbis and Opus
// decodes, whose frames the MP3 and AAC scans may not meet, are never called CDDA with confidence.
TEST(Verdicts, NoConfidentWrongVerdict)
{
    const std::regex cdda("^This track looks like CDDA with probability ([0-9]+)%$");
    struct Case
    {
        const char *name;
        bool genuine, lowpassed;
    };
    const Case cases[] = {
        {"quiet_sox.wav", true, false},
        {"quiet_ffmpeg.wav", true, false},
        {"notes.wav", true, false},
        {"quiet_128.wav", false, true},
        {"pink_vorbis3.wav", false, false},
        {"pink_opus128.wav", false, false},
    };
    for (const Case &c : cases) {
        const ProcessResult r = analyze({"-mS0", "--no-progress", file(c.name)});
        ASSERT_EQ(r.exitCode, 0) << c.name << r.err;
        const std::string line = lastLine(r.out);
        if (c.genuine) {
            EXPECT_EQ(line.find("MPEG"), std::string::npos) << c.name << ": " << line;
            continue;
        }
        std::smatch m;
        if (c.lowpassed) {
            EXPECT_FALSE(std::regex_match(line, m, cdda)) << c.name << ": " << line;
        } else if (std::regex_match(line, m, cdda)) {
            EXPECT_LT(std::stoi(m[1]), 90) << c.name << ": " << line;
        }
    }
}
