#pragma once
// The calibrated decision: gates for what cannot be judged, a codec's frame-grid trace as the
// condition of an MPEG verdict, logistic models over the features, and the verdict line that
// the check run reads.
#include "AudioReader.h"
#include "Features.h"

#include <string>
#include <vector>

namespace km::analyzer {

struct Verdict
{
    enum class Kind { Cdda, Mpeg, Unqualified };
    Kind kind = Kind::Unqualified;
    int percent = 0;        // for Cdda and Mpeg: the probability of that verdict, 0..100
    std::string reason;     // for Unqualified
    double lossyProbability = 0;
    double genuineProbability = 0; // for Cdda: the CDDA model's view, capped by 1 - lossyProbability
};

// The model's inputs: each a named, bounded transform of the features.
struct ModelInput
{
    const char *name;
    double value;
};
std::vector<ModelInput> modelInputs(const Features &f);

// Probability of lossy origin from the lossy model alone.
double lossyProbability(const Features &f);

// Probability of genuine origin against a high-bitrate encode of the same music (the CDDA model).
double genuineProbability(const Features &f);

// Whether an MP3 frame-grid contrast or AAC's quantisation lattice lies beyond anything genuine
// audio gave, on counts that chance does not explain: the trace an MPEG verdict needs, and that
// makes one.
bool hasCodecTrace(const Features &f);

Verdict decide(const AudioFormat &format, const Features &f);

// The last stdout line: the verdict sentence, or "Could not qualify" and the reason. It holds
// nothing taken from the file or its name.
std::string verdictLine(const Verdict &v);

} // namespace km::analyzer
