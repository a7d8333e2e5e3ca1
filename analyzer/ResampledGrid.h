#pragma once
// MP3's frame grid at the rate the encoder ran. lame encodes 96 kbps and below at 32 kHz, so a
// decode brought back to 44.1 kHz carries granules of 576 samples at 32 kHz (793.8 samples
// here), a grid no offset of the 44.1 kHz scan can meet. This scan keeps its own stretches of
// the track (each, as the 44.1 kHz scan's, the fullest of a few places of its part of the
// track, judged at the file's rate), converts each to 32 kHz by the exact ratio (320/441 from
// 44.1 kHz, 2/3 from 48 kHz) with a windowed-sinc filter, and runs the hybrid-filterbank search
// on them. Every converted stretch starts on a multiple of 576 samples of one 32 kHz time
// line, so an offset means the same grid position in all of them. Both channels of a stereo
// track are converted, so that MP3's lattice can be measured at 32 kHz as well.
#include "GridScan.h"

#include <cstdint>
#include <vector>

namespace km::analyzer {

class ResampledGrid
{
public:
    static constexpr int targetRate = 32000;
    // Half the filter length, in input samples.
    static constexpr int halfTaps = 48;
    // The 44.1 kHz rounding noise, filtered, adds to the noise the 32 kHz decode was rounded with.
    static constexpr double noiseGrowth = 1.3;
    // How many places each stretch may be taken from (as GridScan's `choices`).
    static constexpr int choices = 4;

    // `noiseStd`: standard deviation of the rounding noise of the mid signal at the file's rate.
    ResampledGrid(std::int64_t totalFrames, int sampleRate, double noiseStd);

    // As GridScan::offer, at the file's rate.
    void offer(std::int64_t start, const float *interleaved, std::int64_t count, int channels);

    // The hybrid search at 32 kHz between two frequencies in Hz.
    GridResult scanHybrid(double loHz, double hiHz, double relative);

    // The converted stretches (filled once scanHybrid has run), for the lattice scan at 32 kHz.
    const GridScan &stretches() const { return m_scan; }

    // Converts `in` (input samples from absolute position `inStart`) to 32 kHz samples
    // outStart .. outStart + out.size() of the same time line. Exposed for tests.
    void convert(const std::vector<float> &in, std::int64_t inStart, std::int64_t outStart,
                 std::vector<float> &out);

private:
    std::int64_t m_up = 1, m_down = 1; // output position j sits at input position j * down / up
    int m_sampleRate = 0;
    GridScan m_scan;
    std::vector<float> m_kernel;       // m_up phases of 2 * halfTaps taps, made by the first convert()
    void makeKernel();
    // A stretch: its places at the file's rate (the input each needs, filter taps included) and
    // where each starts at 32 kHz.
    struct Stretch
    {
        FullestPlace in;
        std::vector<std::int64_t> outStarts;
        bool done = false;
    };
    std::vector<Stretch> m_stretches;
};

} // namespace km::analyzer
