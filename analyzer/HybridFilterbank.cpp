#include "HybridFilterbank.h"

#include "Simd.h"
#include "Transforms.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>

namespace km::analyzer {

namespace {
constexpr double pi = std::numbers::pi;

// The bands whose samples the lines of bands first..last need: the butterflies mix each band
// with its neighbours.
std::pair<std::size_t, std::size_t> bandsNeeded(std::size_t first, std::size_t last)
{
    return {first > 0 ? first - 1 : 0, std::min(HybridFilterbank::bands - 1, last + 1)};
}

// The synthesis window of every MPEG-1 audio decoder, D[0..511], in units of its smallest tap
// (analyzer/eval/mp3_window.py measures it from a Layer I decode).
constexpr std::int32_t synthesisWindow[HybridFilterbank::taps] = {
#include "Mp3Window.inc"
};

// The polyphase loop of HybridFilterbank::polyphase for P steps from `newest` on, eight taps or
// bands per lane group, built for AVX2: the same sums, each in the same order, as the four-lane
// loop. All 32 bands are summed (the P steps side by side keep their sums in registers; the range
// scanned nearly always reaches the lowest group anyway), only the groups of four bands from
// groupFrom to groupTo are stored (the others stay zero, as there).
template <std::size_t P>
KM_TARGET_AVX2 inline void polyphaseStepsAvx2(const float *window, const float *modulation, const float *newest,
                                              std::size_t groupFrom, std::size_t groupTo, float *out)
{
    using simd::f4;
    using simd::f8;
    constexpr std::size_t bands = HybridFilterbank::bands;
    alignas(32) float y[P][64];
    for (std::size_t p = 0; p < P; ++p) {
        const float *x = newest - 32 * p;
        for (std::size_t v = 0; v < 8; ++v) {
            f8 acc = {};
            for (std::size_t j = 0; j < 8; ++j)
                acc += simd::load8(window + 64 * j + 8 * v) * simd::load8(x + 64 * j + 8 * v);
            simd::store8(y[p] + 8 * v, acc);
        }
    }
    f8 o[P][bands / 8] = {};
    for (std::size_t i = 0; i < 64; ++i) {
        const float *m = modulation + i * bands;
        const f8 m0 = simd::load8(m), m1 = simd::load8(m + 8), m2 = simd::load8(m + 16), m3 = simd::load8(m + 24);
        for (std::size_t p = 0; p < P; ++p) {
            const f8 yi = simd::splat8(y[p][i]);
            o[p][0] += m0 * yi;
            o[p][1] += m1 * yi;
            o[p][2] += m2 * yi;
            o[p][3] += m3 * yi;
        }
    }
    for (std::size_t p = 0; p < P; ++p)
        for (std::size_t g = groupFrom; g < groupTo; ++g) {
            const f8 w = o[p][g / 2];
            const f4 half = g % 2 ? __builtin_shufflevector(w, w, 4, 5, 6, 7) : __builtin_shufflevector(w, w, 0, 1, 2, 3);
            simd::store(out + p * bands + 4 * g, half);
        }
}

KM_TARGET_AVX2 void polyphaseAvx2(const float *window, const float *modulation, const float *newest,
                                  std::size_t steps, std::size_t groupFrom, std::size_t groupTo, float *out)
{
    constexpr std::size_t bands = HybridFilterbank::bands;
    std::size_t t = 0;
    for (; t + 2 <= steps; t += 2)
        polyphaseStepsAvx2<2>(window, modulation, newest - 32 * t, groupFrom, groupTo, out + t * bands);
    if (t < steps)
        polyphaseStepsAvx2<1>(window, modulation, newest - 32 * t, groupFrom, groupTo, out + t * bands);
}

// HybridFilterbank::lineGroup<2> (eight bands side by side) built for AVX2: each line's sum runs
// over its 36 band samples in the same order. `mdct` holds the 36 x 18 coefficients.
KM_TARGET_AVX2 void eightBandLinesAvx2(const float *mdct, const float *bandSamples, std::size_t t, std::size_t sb0,
                                       float *out)
{
    using simd::f8;
    constexpr std::size_t bands = HybridFilterbank::bands, lines = HybridFilterbank::lines;
    const f8 invert = {1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f};
    const f8 oddSign = (sb0 & 1) ? -invert : invert;
    f8 v[36];
    for (std::size_t n = 0; n < 36; ++n) {
        v[n] = simd::load8(bandSamples + (t + n) * bands + sb0);
        if (n & 1)
            v[n] *= oddSign;
    }
    constexpr std::size_t block = 9;
    for (std::size_t k0 = 0; k0 < lines; k0 += block) {
        f8 acc[block] = {};
        for (std::size_t n = 0; n < 36; ++n) {
            const float *m = mdct + n * lines + k0;
            for (std::size_t k = 0; k < block; ++k)
                acc[k] += m[k] * v[n];
        }
        for (std::size_t k = 0; k < block; ++k)
            for (std::size_t l = 0; l < 8; ++l)
                out[(sb0 + l) * lines + k0 + k] = acc[k][l];
    }
}

// granuleLines' butterflies between the bands from..to, built for AVX2: the eight of one pair of
// bands side by side. Each pair changes the top eight lines of one band and the bottom eight of the
// next, so no pair's lines are those of another and the order of the pairs does not matter.
KM_TARGET_AVX2 void butterfliesAvx2(const float *cs, const float *ca, std::size_t from, std::size_t to, float *out)
{
    using simd::f8;
    constexpr std::size_t lines = HybridFilterbank::lines;
    const f8 c = simd::load8(cs), a = simd::load8(ca);
    for (std::size_t sb = from; sb < to; ++sb) {
        float *up = out + sb * lines + 10, *down = out + (sb + 1) * lines;
        const f8 bu = simd::reversed8(simd::load8(up)), bd = simd::load8(down); // lane i: line 17 - i, line i
        simd::store8(up, simd::reversed8(bu * c - bd * a));
        simd::store8(down, bd * c + bu * a);
    }
}
} // namespace

const HybridFilterbank::Tables &HybridFilterbank::tables()
{
    static const Tables t;
    return t;
}

HybridFilterbank::Tables::Tables()
    : window(taps), modulation(bands * 64), mdct(lines * 36), mdctSplat(lines * 36), shortMdct(shortLines * 12)
{
    // The decoder's synthesis window, time-reversed: the matched filter of its synthesis, which
    // gives back the decoder's band samples to within about -85 dB (its filterbank is not quite
    // perfect reconstruction). Band k of the decoder adds D[m] cos((2k+1)(m+16)pi/64) to output
    // sample m; with m = 512 - n that is h[n] cos((2k+1)(n-16)pi/64), the modulation below.
    std::vector<double> h(taps, 0.0);
    for (std::size_t n = 1; n < taps; ++n)
        h[n] = double(synthesisWindow[taps - n]);
    // Scale so that a band filter has unit energy: white noise keeps its variance per line.
    double energy = 0;
    for (std::size_t n = 0; n < taps; ++n) {
        const double c = std::cos((2 * 5 + 1) * (double(n) - 16) * pi / 64);
        energy += h[n] * c * h[n] * c;
    }
    for (std::size_t n = 0; n < taps; ++n) {
        // cos((2k+1)(n-16)pi/64) changes sign every 64 taps: fold that into the window so the
        // modulation works on 64 summed taps.
        const double sign = ((n / 64) % 2) ? -1.0 : 1.0;
        window[n] = float(h[n] / std::sqrt(energy) * sign);
    }
    for (std::size_t k = 0; k < bands; ++k)
        for (std::size_t i = 0; i < 64; ++i)
            modulation[i * bands + k] = float(std::cos((2 * double(k) + 1) * (double(i) - 16) * pi / 64));
    for (std::size_t k = 0; k < lines; ++k)
        for (std::size_t n = 0; n < 36; ++n)
        {
            mdct[n * lines + k] = float(std::sin(pi / 36 * (double(n) + 0.5)) * std::sqrt(2.0 / 18) *
                                        std::cos(pi / 72 * (2 * double(n) + 1 + 18) * (2 * double(k) + 1)));
            mdctSplat[n * lines + k] = simd::splat(mdct[n * lines + k]);
        }
    for (std::size_t k = 0; k < shortLines; ++k)
        for (std::size_t n = 0; n < 12; ++n)
            shortMdct[n * shortLines + k] = float(std::sin(pi / 12 * (double(n) + 0.5)) * std::sqrt(2.0 / 6) *
                                                  std::cos(pi / 24 * (2 * double(n) + 1 + 6) * (2 * double(k) + 1)));
    // The decoder's butterflies rotate each pair of lines across a band edge by (cs, ca); the
    // encoder's, which these are, rotate them back (the transpose: ca's sign turned).
    const double c[8] = {-0.6, -0.535, -0.33, -0.185, -0.095, -0.041, -0.0142, -0.0037};
    for (int i = 0; i < 8; ++i) {
        cs[i] = float(1 / std::sqrt(1 + c[i] * c[i]));
        ca[i] = float(-c[i] / std::sqrt(1 + c[i] * c[i]));
    }
}

void HybridFilterbank::polyphase(const std::vector<float> &reversed, std::size_t first, std::size_t steps,
                                 std::vector<float> &out, std::size_t firstBand, std::size_t lastBand) const
{
    const Tables &tab = tables();
    const auto [from, to] = bandsNeeded(firstBand, lastBand);
    out.assign(steps * bands, 0.0f);
    // Four taps or bands per lane group; every sum still runs in the order of one value at a time.
    using simd::f4;
    const std::size_t groupFrom = from / 4, groupTo = to / 4 + 1;
    if (simd::hasAvx2()) {
        polyphaseAvx2(tab.window.data(), tab.modulation.data(), reversed.data() + (reversed.size() - 1 - first), steps,
                      groupFrom, groupTo, out.data());
        return;
    }
    for (std::size_t t = 0; t < steps; ++t) {
        // The newest sample first: reversed order makes the 512 taps one contiguous run.
        const float *x = reversed.data() + (reversed.size() - 1 - first - 32 * t);
        f4 y[16];
        for (std::size_t v = 0; v < 16; ++v) {
            f4 acc = {};
            for (std::size_t j = 0; j < 8; ++j)
                acc += simd::load(tab.window.data() + 64 * j + 4 * v) * simd::load(x + 64 * j + 4 * v);
            y[v] = acc;
        }
        f4 o[bands / 4] = {};
        for (std::size_t i = 0; i < 64; ++i) {
            const float *m = tab.modulation.data() + i * bands;
            const float yi = y[i / 4][i % 4];
            for (std::size_t g = groupFrom; g < groupTo; ++g)
                o[g] += simd::load(m + 4 * g) * yi;
        }
        for (std::size_t g = groupFrom; g < groupTo; ++g)
            simd::store(out.data() + t * bands + 4 * g, o[g]);
    }
}

template <std::size_t V>
void HybridFilterbank::lineGroup(const Tables &tab, const std::vector<float> &bandSamples, std::size_t t,
                                 std::size_t sb0, float *out)
{
    // 4 * V bands side by side; each line's sum still runs over its 36 band samples in order.
    using simd::f4;
    // Odd bands are frequency-inverted: every other band sample of them changes sign.
    const f4 invert = {1.0f, -1.0f, 1.0f, -1.0f};
    const f4 oddSign = (sb0 & 1) ? -invert : invert;
    f4 v[36][V];
    for (std::size_t n = 0; n < 36; ++n)
        for (std::size_t h = 0; h < V; ++h) {
            v[n][h] = simd::load(bandSamples.data() + (t + n) * bands + sb0 + 4 * h);
            if (n & 1)
                v[n][h] *= oddSign;
        }
    // A few lines at a time, so that their sums stay in registers.
    constexpr std::size_t block = V == 2 ? 6 : 9;
    for (std::size_t k0 = 0; k0 < lines; k0 += block) {
        f4 acc[block][V] = {};
        for (std::size_t n = 0; n < 36; ++n) {
            const f4 *m = tab.mdctSplat.data() + n * lines + k0;
            for (std::size_t k = 0; k < block; ++k)
                for (std::size_t h = 0; h < V; ++h)
                    acc[k][h] += m[k] * v[n][h];
        }
        for (std::size_t k = 0; k < block; ++k)
            for (std::size_t l = 0; l < 4 * V; ++l)
                out[(sb0 + l) * lines + k0 + k] = acc[k][l / 4][l % 4];
    }
}

void HybridFilterbank::granuleLines(const std::vector<float> &bandSamples, std::size_t t, float *out,
                                    std::size_t firstBand, std::size_t lastBand) const
{
    const Tables &tab = tables();
    const auto [from, to] = bandsNeeded(firstBand, lastBand);
    // Groups of eight bands, four for a short rest; a group at the top may overlap the one
    // before it.
    const bool avx2 = simd::hasAvx2();
    for (std::size_t g = from; g <= to;) {
        if (to + 1 - g > 4) {
            if (avx2)
                eightBandLinesAvx2(tab.mdct.data(), bandSamples.data(), t, std::min(g, bands - 8), out);
            else
                lineGroup<2>(tab, bandSamples, t, std::min(g, bands - 8), out);
            g += 8;
        } else {
            lineGroup<1>(tab, bandSamples, t, std::min(g, bands - 4), out);
            g += 4;
        }
    }
    if (avx2) {
        butterfliesAvx2(tab.cs, tab.ca, from, to, out);
        return;
    }
    for (std::size_t sb = from; sb < to; ++sb)
        for (std::size_t i = 0; i < 8; ++i) {
            float &up = out[sb * lines + 17 - i], &down = out[(sb + 1) * lines + i];
            const float bu = up, bd = down;
            up = bu * tab.cs[i] - bd * tab.ca[i];
            down = bd * tab.cs[i] + bu * tab.ca[i];
        }
}

void HybridFilterbank::granuleShortLines(const std::vector<float> &bandSamples, std::size_t t, float *out,
                                         std::size_t firstBand, std::size_t lastBand) const
{
    const Tables &tab = tables();
    for (std::size_t sb = firstBand; sb <= lastBand && sb < bands; ++sb) {
        // Odd bands are frequency-inverted: every other band sample of them changes sign (the
        // windows start on even samples, so the signs are those of the long block's).
        float v[36];
        for (std::size_t n = 0; n < 36; ++n) {
            const float x = bandSamples[(t + n) * bands + sb];
            v[n] = (sb & 1) && (n & 1) ? -x : x;
        }
        for (std::size_t w = 0; w < shortWindows; ++w) {
            const float *seg = v + 6 + 6 * w;
            float acc[shortLines] = {};
            for (std::size_t n = 0; n < 12; ++n)
                for (std::size_t k = 0; k < shortLines; ++k)
                    acc[k] += tab.shortMdct[n * shortLines + k] * seg[n];
            for (std::size_t k = 0; k < shortLines; ++k)
                out[w * shortGranule + sb * shortLines + k] = acc[k];
        }
    }
}

} // namespace km::analyzer
