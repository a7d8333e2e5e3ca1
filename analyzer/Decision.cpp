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
    };
}

// Logistic model over the inputs, fitted by analyzer/eval/fit_model.py on the calibration
// corpus (see analyzer/README.md for the fit and its figures).
constexpr double intercept = 15.4691;
constexpr double weights[] = {0.9895, 0.7129, 0.2122, 2.6246, 8.1040, 1.7198, 2.7308};

// An MPEG verdict needs at least this probability; below it the track is reported as CDDA.
// Set well above 0.5 because a false MPEG verdict costs the user a good file.
constexpr double mpegThreshold = 0.9;

// Energy from 15 to 20 kHz against 2 to 8 kHz below which a track that does not look lossy
// cannot be vouched for either (dark recordings, band-limited masters, speech).
constexpr double minHfDb = -50;

} // namespace

std::vector<ModelInput> modelInputs(const Features &f)
{
    return inputsOf(f);
}

double lossyProbability(const Features &f)
{
    const std::vector<ModelInput> in = inputsOf(f);
    static_assert(std::size(weights) == 7);
    double z = intercept;
    for (std::size_t i = 0; i < in.size() && i < std::size(weights); ++i)
        z += weights[i] * in[i].value;
    return 1.0 / (1.0 + std::exp(-z));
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
    v.kind = Verdict::Kind::Cdda;
    v.percent = int(std::lround(100 * (1 - p)));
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
