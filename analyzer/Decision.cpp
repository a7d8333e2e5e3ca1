#include "Decision.h"

#include "Analyzer.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace km::analyzer {

namespace {

double clip(double v, double lo, double hi)
{
    return std::clamp(v, lo, hi);
}

// Shares of granules are small numbers whose size matters on a log scale.
double logShare(double share)
{
    return std::log10(share + 0.003);
}

// The inputs, in the order of the weights below.
std::vector<ModelInput> inputsOf(const Features &f)
{
    return {
        // A wall below 19 kHz is the mark of a lossy encoder's lowpass; from 19 kHz up genuine
        // converters and sample libraries have walls of their own, so it weighs separately.
        {"low_wall", f.wallHz < 19000 ? clip(f.wallDb, 0, 60) / 10 : 0.0},
        {"high_wall", f.wallHz >= 19000 ? clip(f.wallDb, 0, 60) / 10 : 0.0},
        {"above", clip(f.aboveDb, 0, 30) / 10},
        {"switched", logShare(f.switchedShare)},
        {"side_switched", logShare(f.sideSwitchedShare)},
        {"grid_aac", clip(std::max(f.gridAac, f.gridAacKbd), -0.1, 1.0) * 10},
        {"grid_mp3", clip(f.gridMp3, -0.1, 1.0) * 10},
        // How much top octave there is to judge by: the grid scans count lines only where
        // there is content, so a bright track shows a high-bitrate encode more plainly than a
        // dark one. Used by the CDDA side only.
        {"hf", clip(f.hfDb, -60, 0) / 10},
    };
}

constexpr std::size_t inputCount = 8;

struct Model
{
    double intercept;
    double weights[inputCount];

    double probability(const std::vector<ModelInput> &in) const
    {
        double z = intercept;
        for (std::size_t i = 0; i < in.size() && i < inputCount; ++i)
            z += weights[i] * in[i].value;
        return 1.0 / (1.0 + std::exp(-z));
    }
};

// Both models are logistic over the inputs, fitted by analyzer/eval/fit_model.py on the
// calibration corpus only (see analyzer/README.md for the fits and their figures).
//
// The lossy model: every genuine file against every lossy decode, genuine files weighted 3x
// in total. It decides the MPEG verdict.
constexpr Model lossyModel = {15.5486, {-0.0478, -0.2918, -1.2690, 0.3177, 8.2253, 3.6152, 2.9526, 0.0000}};

// The CDDA model: genuine files against the encodes that are hardest to see (MP3 320 kbps and
// V0, AAC 256 kbps) in equal total weight. Its probability of genuine is what a CDDA verdict
// reports: how sure the analyzer can be that the track is not the same music encoded at a high
// bitrate, given what the track lets it see.
constexpr Model cddaModel = {12.0238, {0.0770, 0.2988, 0.1313, 3.7546, 3.8656, 2.3149, 2.8363, 0.2463}};

// An MPEG verdict needs at least this probability of a lossy source.
// Set well above 0.5 because a false MPEG verdict costs the user a good file.
constexpr double mpegThreshold = 0.9;

// Energy from 15 to 20 kHz against 2 to 8 kHz below which a track that does not look lossy
// cannot be vouched for either (dark recordings, band-limited masters, speech).
constexpr double minHfDb = -50;

// A CDDA verdict needs at least this probability of genuine.
constexpr double minCdda = 0.5;

} // namespace

std::vector<ModelInput> modelInputs(const Features &f)
{
    return inputsOf(f);
}

double lossyProbability(const Features &f)
{
    return lossyModel.probability(inputsOf(f));
}

double genuineProbability(const Features &f)
{
    return 1.0 - cddaModel.probability(inputsOf(f));
}

Verdict decide(const AudioFormat &format, const Features &f)
{
    Verdict v;
    if (!rateIsAnalysed(format.sampleRate)) {
        v.reason = "the sample rate is not 44.1 or 48 kHz";
        return v;
    }
    if (f.durationSeconds < 10) {
        v.reason = "the track is shorter than 10 seconds";
        return v;
    }
    if (f.rmsDbfs < -60) {
        v.reason = "the track is nearly silent";
        return v;
    }
    const double p = lossyProbability(f);
    v.lossyProbability = p;
    if (p >= mpegThreshold) {
        v.kind = Verdict::Kind::Mpeg;
        v.percent = int(std::lround(100 * p));
        return v;
    }
    // Signs of a lossy source, but not enough for an MPEG verdict: vouching for the track
    // would be as wrong as condemning it.
    if (p >= 0.5) {
        v.reason = "the signs of a lossy source are too weak to be sure";
        return v;
    }
    // Without a top octave there is little to judge a genuine-looking track by: say so rather
    // than vouch for it.
    if (f.hfDb < minHfDb) {
        v.reason = "too little high-frequency content to tell";
        return v;
    }
    // A CDDA verdict says no more than the weaker of the two models allows; where a 320 kbps
    // encode of the same music could look as this track does, there is no verdict to give.
    const double genuine = std::min(1 - p, genuineProbability(f));
    v.genuineProbability = genuine;
    if (genuine < minCdda) {
        v.reason = "the signs of a lossy source are too weak to be sure";
        return v;
    }
    v.kind = Verdict::Kind::Cdda;
    v.percent = int(std::lround(100 * genuine));
    return v;
}

std::string verdictLine(const Verdict &v)
{
    switch (v.kind) {
    case Verdict::Kind::Cdda:
        return "This track looks like CDDA with probability " + std::to_string(std::clamp(v.percent, 0, 100)) + "%";
    case Verdict::Kind::Mpeg:
        return "This track looks like MPEG with probability " + std::to_string(std::clamp(v.percent, 0, 100)) + "%";
    case Verdict::Kind::Unqualified:
        break;
    }
    return "Could not qualify: " + v.reason;
}

} // namespace km::analyzer
