// The verdict line forms and the gates of the decision.
#include "Decision.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>

using namespace km::analyzer;

namespace {
AudioFormat cdFormat()
{
    AudioFormat f;
    f.sampleRate = 44100;
    f.channels = 2;
    f.frames = 44100 * 30;
    f.lsb = 1.0 / 32768;
    return f;
}

Features plainFeatures()
{
    Features f;
    f.durationSeconds = 30;
    f.rmsDbfs = -18;
    f.cutoffHz = 21800;
    f.wallHz = 21000;
    f.wallDb = 2;
    f.aboveDb = 30;
    f.belowDb = 32;
    f.hfDb = -15;
    f.highTracking = 0.9;
    f.loudGranules = 2000;
    return f;
}
} // namespace

TEST(Decision, VerdictLineForms)
{
    const std::regex verdict("^This track looks like (CDDA|MPEG) with probability (0|[1-9][0-9]?|100)%$");
    for (int p : {0, 7, 97, 100, 140, -3}) {
        Verdict v;
        v.kind = Verdict::Kind::Cdda;
        v.percent = p;
        EXPECT_TRUE(std::regex_match(verdictLine(v), verdict)) << verdictLine(v);
        v.kind = Verdict::Kind::Mpeg;
        EXPECT_TRUE(std::regex_match(verdictLine(v), verdict)) << verdictLine(v);
    }
    Verdict v;
    v.kind = Verdict::Kind::Mpeg;
    v.percent = 97;
    EXPECT_EQ(verdictLine(v), "This track looks like MPEG with probability 97%");
    v.kind = Verdict::Kind::Unqualified;
    v.reason = "the track is shorter than 10 seconds";
    EXPECT_EQ(verdictLine(v), "Could not qualify: the track is shorter than 10 seconds");
}

TEST(Decision, GatesComeBeforeTheModel)
{
    struct Case
    {
        const char *what;
        int rate;
        double seconds, rms;
        const char *reason;
    };
    const Case cases[] = {
        {"22.05 kHz", 22050, 30, -18, "the sample rate is not 44.1 or 48 kHz"},
        {"96 kHz", 96000, 30, -18, "the sample rate is not 44.1 or 48 kHz"},
        {"9.5 s", 44100, 9.5, -18, "the track is shorter than 10 seconds"},
        {"near silence", 44100, 30, -70, "the track is nearly silent"},
    };
    for (const Case &c : cases) {
        AudioFormat fmt = cdFormat();
        fmt.sampleRate = c.rate;
        Features f = plainFeatures();
        f.durationSeconds = c.seconds;
        f.rmsDbfs = c.rms;
        const Verdict v = decide(fmt, f);
        EXPECT_EQ(v.kind, Verdict::Kind::Unqualified) << c.what;
        EXPECT_EQ(v.reason, c.reason) << c.what;
    }
    // A dark track is declined unless what lies above the wall stands clear of the rounding
    // floor and follows the music, which an encoder's lowpass would have removed.
    struct Dark
    {
        const char *what;
        double aboveDb, tracking;
        bool judged;
    };
    const Dark darks[] = {
        {"nothing above the wall", 3, 0.9, false},
        {"content above that ignores the music", 30, 0.1, false},
        {"content above that follows the music", 30, 0.9, true},
        {"faint content above that follows the music", 6, 0.9, true},
    };
    for (const Dark &d : darks) {
        Features dark = plainFeatures();
        dark.hfDb = -62;
        dark.aboveDb = d.aboveDb;
        dark.highTracking = d.tracking;
        const Verdict v = decide(cdFormat(), dark);
        if (d.judged) {
            EXPECT_EQ(v.kind, Verdict::Kind::Cdda) << d.what;
        } else {
            EXPECT_EQ(v.kind, Verdict::Kind::Unqualified) << d.what;
            EXPECT_EQ(v.reason, "too little high-frequency content to tell") << d.what;
        }
    }

    // Signs of a lossy source but no frame grid: neither verdict, however likely the model
    // finds a lossy source. (Switched granules are added until it does, whatever its fit.)
    Features weak = plainFeatures();
    weak.wallHz = 16000;
    weak.wallDb = 30;
    weak.aboveDb = 0;
    while (weak.sideSwitchedShare < 1 && lossyProbability(weak) < 0.95)
        weak.sideSwitchedShare += 0.001;
    ASSERT_FALSE(hasCodecTrace(weak));
    const Verdict w = decide(cdFormat(), weak);
    ASSERT_GE(w.lossyProbability, 0.95);
    EXPECT_EQ(w.kind, Verdict::Kind::Unqualified);
    EXPECT_EQ(w.reason, "the signs of a lossy source are too weak to be sure");

    AudioFormat dat = cdFormat();
    dat.sampleRate = 48000;
    EXPECT_NE(decide(dat, plainFeatures()).kind, Verdict::Kind::Unqualified);
}

// The CDDA percentage is the weaker model's, but never 90 or more: the hardest encodes of quiet
// music can look like this with no trace to tell them by. The most genuine-looking track there
// is (full band to 22 kHz, no wall, no grid, content at the top following the music) stays
// below 90 too.
TEST(Decision, ProbabilityIsReportedForTheVerdictGiven)
{
    Features pristine = plainFeatures();
    pristine.wallDb = 0;
    pristine.aboveDb = 30;
    pristine.hfDb = -5;
    pristine.highTracking = 1;
    pristine.gridMp3 = pristine.gridAacKbd = pristine.gridVorbis = -0.1;
    for (const Features &f : {plainFeatures(), pristine}) {
        const Verdict v = decide(cdFormat(), f);
        ASSERT_EQ(v.kind, Verdict::Kind::Cdda);
        const double weaker = std::min(1 - v.lossyProbability, genuineProbability(f));
        EXPECT_EQ(v.percent, std::min(89, int(std::lround(100 * weaker))));
        EXPECT_GE(v.percent, 50);
    }
    ASSERT_GE(genuineProbability(pristine), 0.9);
    EXPECT_EQ(decide(cdFormat(), pristine).percent, 89);
}

// A track with a wall at 19.6 kHz, nothing above it and no switched granules (a 320 kbps encode
// of steady noise looks like this): as its frame-grid trace grows, the CDDA percentage falls
// with the CDDA model and never exceeds what a track without content above 20.5 kHz allows;
// where that model no longer finds genuine more likely there is no CDDA verdict, even while the
// lossy model is still far from an MPEG one; once the grid lies beyond the genuine extreme, the
// verdict is MPEG.
TEST(Decision, CddaPercentFollowsTheWeakerModel)
{
    Features f = plainFeatures();
    f.wallHz = 19600;
    f.wallDb = 36;
    f.aboveDb = 0.2;
    f.highTracking = 0;
    f.gridMp3Z = 6; // beyond chance
    bool sawCdda = false, sawNone = false;
    int lastPercent = 101;
    for (f.gridMp3 = 0; f.gridMp3 < 1; f.gridMp3 += 0.005) {
        const Verdict v = decide(cdFormat(), f);
        const double genuine = genuineProbability(f);
        if (hasCodecTrace(f)) {
            sawNone = true;
            EXPECT_EQ(v.kind, Verdict::Kind::Mpeg) << f.gridMp3;
            EXPECT_GE(v.percent, 90) << f.gridMp3;
            break;
        }
        if (genuine < 0.5 || lossyProbability(f) >= 0.5) {
            sawNone = true;
            EXPECT_EQ(v.kind, Verdict::Kind::Unqualified) << f.gridMp3;
            EXPECT_EQ(v.reason, "the signs of a lossy source are too weak to be sure") << f.gridMp3;
            continue;
        }
        ASSERT_EQ(v.kind, Verdict::Kind::Cdda) << f.gridMp3;
        sawCdda = true;
        EXPECT_LE(v.percent, 60) << f.gridMp3;
        EXPECT_LE(v.percent, int(std::lround(100 * genuine))) << f.gridMp3;
        EXPECT_LE(v.percent, int(std::lround(100 * (1 - lossyProbability(f))))) << f.gridMp3;
        EXPECT_LE(v.percent, lastPercent) << f.gridMp3;
        lastPercent = v.percent;
    }
    EXPECT_TRUE(sawCdda);
    EXPECT_TRUE(sawNone);
}

// The genuine tracks that were called MPEG on unseen audio: quiet, sparse, a steep wall, little
// above it and top bands that come and go as notes decay, but no frame grid. However strong
// those signs, they never make an MPEG verdict; a frame-grid trace added to the same signs does.
TEST(Decision, MpegNeedsAFrameGridTrace)
{
    struct Case
    {
        const char *what;
        double wallHz, wallDb, aboveDb, switched, sideSwitched;
    };
    const Case cases[] = {
        {"converter wall at 20.4 kHz", 20400, 9, 5, 0.03, 0.05},
        {"converter wall at 21 kHz", 21000, 5, 16, 0.02, 0.04},
        {"brick wall at 16 kHz, nothing above", 16000, 45, 0, 0.08, 0.15},
        {"wall at 19.5 kHz, top bands switching", 19500, 30, 0.5, 0.2, 0.3},
    };
    for (const Case &c : cases) {
        Features f = plainFeatures();
        f.rmsDbfs = -35;
        f.wallHz = c.wallHz;
        f.wallDb = c.wallDb;
        f.aboveDb = c.aboveDb;
        f.switchedShare = c.switched;
        f.sideSwitchedShare = c.sideSwitched;
        f.highTracking = 0;
        f.gridMp3 = f.gridAacKbd = f.gridVorbis = f.gridMp3At32k = 0.05;
        ASSERT_FALSE(hasCodecTrace(f)) << c.what;
        const Verdict none = decide(cdFormat(), f);
        EXPECT_EQ(none.kind, Verdict::Kind::Unqualified) << c.what;

        // The grid of an MP3 encode made at 32 kHz, of one at 44.1 kHz and AAC's quantisation
        // lattice, each with counts far beyond chance (for the lattice: on many lines).
        struct Scan
        {
            double Features::*ratio, Features::*significance; // for the lattice: lines tested
        };
        for (const Scan &scan : {Scan{&Features::gridMp3At32k, &Features::gridMp3At32kZ},
                                 Scan{&Features::gridMp3, &Features::gridMp3Z},
                                 Scan{&Features::latticeAac, &Features::latticeAacLines}}) {
            Features traced = f;
            traced.*scan.ratio = 0.8;
            traced.*scan.significance = scan.ratio == &Features::latticeAac ? 2000 : 20;
            ASSERT_TRUE(hasCodecTrace(traced)) << c.what;
            EXPECT_EQ(decide(cdFormat(), traced).kind, Verdict::Kind::Mpeg) << c.what;
            // The same ratio resting on a handful of lines (dither alone can make it) is no trace.
            traced.*scan.significance = scan.ratio == &Features::latticeAac ? 60 : 2;
            EXPECT_FALSE(hasCodecTrace(traced)) << c.what;
            EXPECT_NE(decide(cdFormat(), traced).kind, Verdict::Kind::Mpeg) << c.what;
        }

        // A small MP3 grid ratio far beyond chance is no trace either: a genuine FM track,
        // rounded again with fresh dither, gave 0.15 at 9.8 deviations.
        Features fewLines = f;
        fewLines.gridMp3 = 0.15;
        fewLines.gridMp3Z = 30;
        EXPECT_FALSE(hasCodecTrace(fewLines)) << c.what;
        EXPECT_NE(decide(cdFormat(), fewLines).kind, Verdict::Kind::Mpeg) << c.what;

        // Genuine FM sweeps: sharp MDCT grids with counts beyond chance are no trace.
        Features sweep = f;
        sweep.gridVorbis = 0.3;
        sweep.gridVorbisSharpness = 0.28;
        sweep.gridVorbisSharpnessZ = 12;
        sweep.gridAacKbdSharpness = 0.4;
        sweep.gridAacKbdSharpnessZ = 9;
        EXPECT_FALSE(hasCodecTrace(sweep)) << c.what;
        EXPECT_NE(decide(cdFormat(), sweep).kind, Verdict::Kind::Mpeg) << c.what;

        // A genuine bell: sustained partials leave lines near zero on an MDCT grid too, but
        // they drift slowly with the offset, so the KBD contrast is high and its sharpness low.
        Features bell = f;
        bell.gridAacKbd = bell.gridVorbis = 0.8;
        bell.gridAacKbdSharpness = bell.gridVorbisSharpness = 0.09;
        bell.gridAacKbdSharpnessZ = bell.gridVorbisSharpnessZ = 20;
        EXPECT_FALSE(hasCodecTrace(bell)) << c.what;
        EXPECT_NE(decide(cdFormat(), bell).kind, Verdict::Kind::Mpeg) << c.what;
    }
}

// A wall where Opus cuts (20 kHz) with nothing above 20.5 kHz that follows the music: an Opus
// decode looks just like this and leaves no grid, so there is nothing to vouch for the track
// by. The same wall with content above it that follows the music is judged. A spectrum that
// ends below 19.5 kHz is what an MP3, AAC or Vorbis encoder's lowpass leaves: however genuine
// the rest looks, it is no CDDA verdict either (nor, without a frame grid, MPEG).
TEST(Decision, NothingAboveWhereEncodersCutIsNoCddaVerdict)
{
    for (double cutoff : {15100.0, 16700.0, 18800.0, 19400.0}) {
        Features f = plainFeatures();
        f.cutoffHz = cutoff;
        f.wallHz = cutoff - 100;
        f.wallDb = 25;
        f.aboveDb = 0.3;
        f.highTracking = 0;
        ASSERT_LT(lossyProbability(f), 0.5) << cutoff; // the models alone would vouch for it
        const Verdict v = decide(cdFormat(), f);
        EXPECT_EQ(v.kind, Verdict::Kind::Unqualified) << cutoff;
        EXPECT_EQ(v.reason, "nothing above where lossy encoders cut to tell it from a lossy source") << cutoff;
    }

    for (double wall : {19800.0, 20036.0, 20300.0}) {
        Features f = plainFeatures();
        f.wallHz = wall;
        f.wallDb = 25;
        f.aboveDb = 24;
        f.highTracking = 0.02;
        const Verdict v = decide(cdFormat(), f);
        EXPECT_EQ(v.kind, Verdict::Kind::Unqualified) << wall;
        EXPECT_EQ(v.reason, "nothing above where lossy encoders cut to tell it from a lossy source") << wall;
        f.highTracking = 0.9;
        f.wallDb = 6;
        EXPECT_EQ(decide(cdFormat(), f).kind, Verdict::Kind::Cdda) << wall;
    }
    Features lower = plainFeatures();
    lower.cutoffHz = 19600;
    lower.wallHz = 19500;
    lower.wallDb = 6;
    lower.highTracking = 0.02;
    EXPECT_EQ(decide(cdFormat(), lower).kind, Verdict::Kind::Cdda);
}
