#pragma once
// The pipeline: streams a file through the reader, feeds the long-term spectra, the granule
// look and the frame-grid scan, and turns what they gathered into Features.
#include "AudioReader.h"
#include "Features.h"

#include <functional>
#include <string>

namespace km::analyzer {

struct Analysis
{
    AudioFormat format;
    Features features;
};

// Called with the share of the file read so far, 0 to 100, each time it grows.
using ProgressSink = std::function<void(int percent)>;

// Whether the measurements are made for this sample rate (44.1 and 48 kHz); files at other
// rates are only read through, to tell a broken file from one that cannot be judged.
bool rateIsAnalysed(int sampleRate);

// Throws AnalysisError when the file cannot be read to its end.
Analysis analyzeFile(const std::string &path, const ProgressSink &progress = {});

} // namespace km::analyzer
