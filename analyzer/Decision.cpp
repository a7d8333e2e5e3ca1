#include "Decision.h"

#include "Analyzer.h"
#include "DecisionModel.h"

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

// The strongest frame-grid contrasts: MP3's hybrid filterbank (at 44.1 kHz, or at 32 kHz for
// a decode of an encode made at that rate) and the MDCT of AAC (KBD window, ffmpeg's) or Vorbis.
// A sine-window AAC scan is not run: on genuine sustained sines (bells) it reached 0.28, and
// it found no decode that these missed.
double mp3Grid(const Features &f)
{
    return std::max(f.gridMp3, f.gridMp3At32k);
}

double mdctGrid(const Features &f)
{
    return std::max(f.gridAacKbd, f.gridVorbis);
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
        {"grid_mdct", clip(mdctGrid(f), -0.1, 1.0) * 10},
        {"grid_mp3", clip(mp3Grid(f), -0.1, 1.0) * 10},
        // How much top octave there is to judge by: the grid scans count lines only where
        // there is content, so a bright track shows a high-bitrate encode more plainly than a
        // dark one. Used by the CDDA side only.
        {"hf", clip(f.hfDb, -60, 0) / 10},
        // Whether 20.5-21.5 kHz moves with the music: content above where encoders cut. Used
        // by the CDDA side only (a clipped decode has it too).
        {"tracking", clip(f.highTracking, -0.5, 1.0) * 4},
    };
}

constexpr std::size_t inputCount = 9;

struct Model
{
    double intercept;
    double weights[inputCount];

    static constexpr Model from(const double (&fitted)[inputCount + 1])
    {
        Model m{fitted[0], {}};
        for (std::size_t i = 0; i < inputCount; ++i)
            m.weights[i] = fitted[i + 1];
        return m;
    }

    double probability(const std::vector<ModelInput> &in) const
    {
        double z = intercept;
        for (std::size_t i = 0; i < in.size() && i < inputCount; ++i)
            z += weights[i] * in[i].value;
        return 1.0 / (1.0 + std::exp(-z));
    }
};

// Both models are logistic over the inputs; they and the trace thresholds are fitted by
// analyzer/eval/fit_model.py into DecisionModel.h (see analyzer/README.md for the fits and their
// held-out figures).
//
// The lossy model: genuine files against lossy decodes that carry a frame grid (MP3, AAC,
// Vorbis), genuine files weighted 3x in total. It sets the percentage of an MPEG verdict, and
// only where a frame-grid trace allows one.
constexpr Model lossyModel = Model::from(fitted::lossy);

// The CDDA model: genuine files against every decode in equal total weight, the encodes that
// are hardest to see (MP3 320 kbps and V0, AAC 256 kbps, Vorbis, Opus) weighing as much as all
// the others. Its probability of genuine is what a
// CDDA verdict reports: how sure the analyzer can be that the track is not the same music
// encoded at a high bitrate, given what the track lets it see.
constexpr Model cddaModel = Model::from(fitted::cdda);

// The measures beyond which a track carries a codec's own trace, one each: 1.5 times the highest
// value any genuine calibration track gave, plus 0.02. Below them the wall, the residue above it
// and the switched granules can never make an MPEG verdict on their own (decaying notes and
// steep converter filters show them too).
//
// MP3's grid counts by its contrast, where the counts behind it lie at least `minSignificance`
// standard deviations beyond chance (GridResult::significance, against the far offsets): a ratio
// of shares can be large where it rests on a handful of lines (on a quiet, sparse track,
// re-rounding the same master with fresh dither moved one past its threshold in some roundings
// and not in others). A significance makes no trace without its ratio: a genuine quiet FM track,
// rounded again with fresh dither, gave the MP3 grid a ratio of 0.15 at 9.8 deviations beyond
// chance (6.9 in another rounding), where no genuine calibration track had reached 4.4. AAC and MP3 count by their quantisation lattices too (`latticeAac`,
// `latticeMp3`: how many lines lie on the codec's lattice at its grid, against the offsets
// beside it and far from it), where at least `minLatticeLines` lines were tested: on fewer,
// chance values grow. The MP3 lattice sees the lines an encoder kept where it zeroed none
// (320 kbps, V0, sparse material); measured at 32 kHz too (`latticeMp3At32k`), it sees the
// 96 kbps encodes lame makes at that rate.
//
// The MDCT grids' contrasts and sharpness make no trace. A genuine bell's sustained partials
// reached a KBD contrast of 0.29; genuine FM sweeps reached a Vorbis sharpness of 0.28, and one,
// rounded again with fresh dither, a KBD sharpness of 0.24, each with counts far beyond chance
// (a sweep's near-zero lines move with the rounding). With the lattice, neither found an AAC
// decode it missed.
struct TracedScan
{
    double Features::*ratio;
    double Features::*support; // a significance, or a count of lines
    double minimum;            // of the support
};
constexpr double minSignificance = 5, minLatticeLines = 100;
constexpr TracedScan tracedScans[] = {{&Features::gridMp3, &Features::gridMp3Z, minSignificance},
                                      {&Features::gridMp3At32k, &Features::gridMp3At32kZ, minSignificance},
                                      {&Features::latticeAac, &Features::latticeAacLines, minLatticeLines},
                                      {&Features::latticeMp3, &Features::latticeMp3Lines, minLatticeLines},
                                      {&Features::latticeMp3At32k, &Features::latticeMp3At32kLines, minLatticeLines}};
static_assert(std::size(tracedScans) == std::size(fitted::trace));

// A CDDA verdict needs no trace of a codec: switched granules no more common than in any genuine
// calibration track (mid and side).
constexpr double maxSwitched = fitted::maxSwitched, maxSideSwitched = fitted::maxSideSwitched;

// Content above where encoders cut (20.5-21.5 kHz) that rises and falls with the music below
// (correlation at least this) is the positive sign of a genuine source. Without it (a steep
// converter filter, a dull master, or a codec that leaves no grid, such as Opus) a CDDA verdict
// says no more than `unprovenCdda`.
constexpr double minTracking = 0.5, unprovenCdda = 0.6;

// Even with that sign, a CDDA verdict says no more than `maxCdda`: lame V0, AAC 256 kbps and
// Vorbis q6 decodes of quiet or sparse music keep content above 20.5 kHz that follows the music
// and show no frame grid, and held out by generator the models gave 63 of them 90-100 %. No
// measured feature tells those tracks from genuine ones, so the evidence never supports a claim
// of 90 % or more that this track is not such an encode.
constexpr double maxCdda = 0.89;

// The least percentage an MPEG verdict reports: a trace beyond the extreme of every genuine
// track's is itself strong evidence (held out by generator, no genuine track came within 0.8
// of the threshold); the lossy model may raise it.
constexpr double minMpeg = 0.9;

// Energy from 15 to 20 kHz against 2 to 8 kHz below which a track that does not look lossy
// cannot be vouched for either (dark recordings, band-limited masters, speech), unless what lies
// above the wall stands at least `minAboveDb` over the rounding floor and follows the music: an
// encoder's lowpass would have removed exactly that.
constexpr double minHfDb = -50, minAboveDb = 5;

// A wall where Opus cuts (in its 48 kHz frames, 20 kHz) with nothing above 20.5 kHz that follows
// the music: an Opus decode looks exactly like this and leaves no frame grid to find, so such a
// track shows nothing a CDDA verdict could rest on. Chosen, not fitted; converter walls of
// genuine masters fall there too, and they get "Could not qualify", never MPEG.
constexpr double cutLowHz = 19800, cutHighHz = 20300;

// A spectrum that ends below 19.5 kHz (nothing clearly above the floor higher up) is what an
// encoder's lowpass leaves: lame cuts at 15-19.3 kHz up to 256 kbps and V2, AAC and Vorbis at
// 17-19 kHz at their common rates. A genuine master brick-walled that low looks the same, and
// without a frame grid nothing tells the two apart; converters' anti-alias walls lie from
// 19.5 kHz up. Such a track gets the reason of the 20 kHz cut.
constexpr double lowpassHz = 19500;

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

bool hasCodecTrace(const Features &f)
{
    for (std::size_t i = 0; i < std::size(tracedScans); ++i)
        if (f.*tracedScans[i].ratio >= fitted::trace[i] && f.*tracedScans[i].support >= tracedScans[i].minimum)
            return true;
    return false;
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
    // A codec's own frame grid makes the verdict; the other signs only set its percentage.
    if (hasCodecTrace(f)) {
        v.kind = Verdict::Kind::Mpeg;
        v.percent = int(std::lround(100 * std::max(p, minMpeg)));
        return v;
    }
    // Signs of a lossy source, but no frame grid to support them: vouching for the track would
    // be as wrong as condemning it.
    if (p >= 0.5) {
        v.reason = "the signs of a lossy source are too weak to be sure";
        return v;
    }
    // Without a top octave there is little to judge a genuine-looking track by: say so rather
    // than vouch for it.
    if (f.hfDb < minHfDb && (f.aboveDb < minAboveDb || f.highTracking < minTracking)) {
        v.reason = "too little high-frequency content to tell";
        return v;
    }
    if (f.switchedShare > maxSwitched || f.sideSwitchedShare > maxSideSwitched) {
        v.reason = "the signs of a lossy source are too weak to be sure";
        return v;
    }
    if ((f.wallHz >= cutLowHz && f.wallHz <= cutHighHz && f.highTracking < minTracking) || f.cutoffHz < lowpassHz) {
        v.reason = "nothing above where lossy encoders cut to tell it from a lossy source";
        return v;
    }
    // A CDDA verdict says no more than the weaker of the two models allows; where a 320 kbps
    // encode of the same music could look as this track does, there is no verdict to give.
    double genuine = std::min({1 - p, genuineProbability(f), maxCdda});
    if (f.highTracking < minTracking)
        genuine = std::min(genuine, unprovenCdda);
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
