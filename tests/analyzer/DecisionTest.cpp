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
    Features dark = plainFeatures();
    dark.hfDb = -62;
    const Verdict v = decide(cdFormat(), dark);
    EXPECT_EQ(v.kind, Verdict::Kind::Unqualified);
    EXPECT_EQ(v.reason, "too little high-frequency content to tell");

    // Some lossy traces but below the MPEG threshold: neither verdict.
    // (The grid contrast is raised until the model lands between the two, whatever its fit.)
    Features weak = plainFeatures();
    while (weak.gridMp3 < 1 && lossyProbability(weak) < 0.5)
        weak.gridMp3 += 0.005;
    const Verdict w = decide(cdFormat(), weak);
    ASSERT_GE(w.lossyProbability, 0.5);
    ASSERT_LT(w.lossyProbability, 0.9);
    EXPECT_EQ(w.kind, Verdict::Kind::Unqualified);
    EXPECT_EQ(w.reason, "the signs of a lossy source are too weak to be sure");

    AudioFormat dat = cdFormat();
    dat.sampleRate = 48000;
    EXPECT_NE(decide(dat, plainFeatures()).kind, Verdict::Kind::Unqualified);
}

TEST(Decision, ProbabilityIsReportedForTheVerdictGiven)
{
    const Verdict v = decide(cdFormat(), plainFeatures());
    ASSERT_EQ(v.kind, Verdict::Kind::Cdda);
    EXPECT_EQ(v.percent, int(std::lround(100 * std::min(1 - v.lossyProbability, genuineProbability(plainFeatures())))));
    EXPECT_GE(v.percent, 50);
}

// A track with a wall at 20 kHz, nothing above it and no switched granules (a 320 kbps encode
// of steady noise looks like this): as its frame-grid trace grows, the CDDA percentage falls
// with the CDDA model, and where that model no longer finds genuine more likely there is no
// CDDA verdict, even while the lossy model is still far from an MPEG one.
TEST(Decision, CddaPercentFollowsTheWeakerModel)
{
    Features f = plainFeatures();
    f.wallHz = 20144;
    f.wallDb = 36;
    f.aboveDb = 0.2;
    bool sawUnsure = false;
    int lastPercent = 101;
    for (f.gridMp3 = 0; f.gridMp3 < 1 && lossyProbability(f) < 0.5; f.gridMp3 += 0.005) {
        const Verdict v = decide(cdFormat(), f);
        const double genuine = genuineProbability(f);
        if (genuine < 0.5) {
            sawUnsure = true;
            EXPECT_EQ(v.kind, Verdict::Kind::Unqualified) << f.gridMp3;
            EXPECT_EQ(v.reason, "the signs of a lossy source are too weak to be sure") << f.gridMp3;
            continue;
        }
        ASSERT_EQ(v.kind, Verdict::Kind::Cdda) << f.gridMp3;
        EXPECT_LE(v.percent, int(std::lround(100 * genuine))) << f.gridMp3;
        EXPECT_LE(v.percent, int(std::lround(100 * (1 - lossyProbability(f))))) << f.gridMp3;
        EXPECT_LE(v.percent, lastPercent) << f.gridMp3;
        lastPercent = v.percent;
    }
    EXPECT_TRUE(sawUnsure);
}
