#pragma once
// An analysis filterbank shaped like MP3's hybrid one: a 32-band cosine-modulated polyphase
// bank (512 taps) followed, per band and granule, by an 18-line MDCT over 36 band samples and
// the encoder's butterflies that reduce the aliasing between neighbouring bands. Its window is
// the decoders' own synthesis window, time-reversed, so at a decode's grid it gives back the
// lines the decoder was given: a line the encoder zeroed comes back at the rounding noise, and
// the lines it kept lie on their quantisation lattice.
#include "Simd.h"

#include <cstddef>
#include <vector>

namespace km::analyzer {

class HybridFilterbank
{
public:
    static constexpr std::size_t bands = 32, lines = 18, granule = bands * lines, taps = 512;

    HybridFilterbank() = default;

    // Band samples for `steps` steps of 32 input samples. `reversed` is the input in reverse
    // order; step t takes the 512 samples that end `first + 32t` samples into the original
    // order, i.e. reversed[end - 1 - first - 32t ...] onwards (so first >= 511). `out` gets
    // steps * 32 values, band-minor; only the bands that granuleLines needs for the lines of
    // bands firstBand..lastBand are computed (with the rest of their groups of four), the
    // others are zero.
    void polyphase(const std::vector<float> &reversed, std::size_t first, std::size_t steps,
                   std::vector<float> &out, std::size_t firstBand = 0, std::size_t lastBand = bands - 1) const;

    // The 576 lines of the granule whose 36 band samples start at step `t` of `bandSamples`;
    // only the lines of bands firstBand..lastBand (inclusive) are exact (the bands next to them
    // are written too, as the butterflies need them; others may be).
    void granuleLines(const std::vector<float> &bandSamples, std::size_t t, float *out, std::size_t firstBand = 0,
                      std::size_t lastBand = bands - 1) const;

    // The lines of the same granule analysed as a short block: three 12-sample windows of each
    // band's 36 samples (at samples 6, 12 and 18), 6 lines each, no butterflies, as a decoder
    // builds a granule the encoder coded in short blocks (a track's attacks). `out` gets
    // 3 x 192 values, window by window, each window's lines band by band as in a long block;
    // only bands firstBand..lastBand are written.
    static constexpr std::size_t shortLines = 6, shortWindows = 3, shortGranule = bands * shortLines;
    void granuleShortLines(const std::vector<float> &bandSamples, std::size_t t, float *out, std::size_t firstBand = 0,
                           std::size_t lastBand = bands - 1) const;

private:
    // The bank's tables depend on nothing but its design: made once, at the first use.
    struct Tables
    {
        std::vector<float> window;      // prototype with the band modulation's sign folded in
        std::vector<float> modulation;  // 64 x 32, tap-major so the inner loop runs over bands
        std::vector<float> mdct;         // 36 x 18, sample-major, sine window folded in
        std::vector<simd::f4> mdctSplat; // the same, each in four lanes
        std::vector<float> shortMdct;    // 12 x 6, sample-major, its sine window folded in
        float cs[8], ca[8];
        Tables();
    };
    static const Tables &tables();

    // The lines of the 4 * V bands from sb0 on, before the butterflies.
    template <std::size_t V>
    static void lineGroup(const Tables &tab, const std::vector<float> &bandSamples, std::size_t t, std::size_t sb0,
                          float *out);
};

} // namespace km::analyzer
