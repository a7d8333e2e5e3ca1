// Exact checks of the transforms and the level statistics on tiny generated signals.
#include "GranuleHoles.h"
#include "GridScan.h"
#include "HybridFilterbank.h"
#include "ResampledGrid.h"
#include "Simd.h"
#include "SpectrumStats.h"
#include "Transforms.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <random>

using namespace km::analyzer;

namespace {
constexpr double pi = std::numbers::pi;
}

TEST(Transforms, MdctMatchesTheDefiningSum)
{
    // 12 and 24 take the one-at-a-time remainders of the four-lane loops.
    for (std::size_t n : {12u, 16u, 24u, 576u, 1024u}) {
        const auto window = sineWindow(2 * n);
        Mdct mdct(n, window);
        std::mt19937 rng{static_cast<unsigned>(n)};
        std::uniform_real_distribution<float> u(-1, 1);
        std::vector<float> x(2 * n), got(n);
        for (auto &v : x)
            v = u(rng);
        mdct.compute(x.data(), got.data());
        double worst = 0;
        for (std::size_t k = 0; k < n; ++k) {
            double s = 0;
            for (std::size_t i = 0; i < 2 * n; ++i)
                s += x[i] * window[i] * std::cos(pi / double(n) * (double(i) + 0.5 + double(n) / 2) * (double(k) + 0.5));
            worst = std::max(worst, std::fabs(s * std::sqrt(2.0 / double(n)) - got[k]));
        }
        EXPECT_LT(worst, 2e-4) << "N=" << n;
    }
}

// The property the grid scan rests on: analysing an overlap-added synthesis on its own grid
// returns the coefficients it was built from.
TEST(Transforms, MdctOnItsOwnGridReturnsTheSynthesisCoefficients)
{
    const std::size_t n = 64;
    for (const auto &window : {sineWindow(2 * n), kbdWindow(2 * n, 4)}) {
        std::vector<double> signal(6 * n, 0.0);
        std::vector<std::vector<double>> coef(5, std::vector<double>(n));
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> u(-1, 1);
        for (std::size_t f = 0; f < coef.size(); ++f)
            for (std::size_t k = 0; k < n; ++k) {
                coef[f][k] = (k % 3 == 0) ? 0.0 : u(rng); // every third line exactly zero
                for (std::size_t i = 0; i < 2 * n; ++i)
                    signal[f * n + i] += window[i] * coef[f][k] * std::sqrt(2.0 / double(n)) *
                                         std::cos(pi / double(n) * (double(i) + 0.5 + double(n) / 2) * (double(k) + 0.5));
            }
        Mdct mdct(n, window);
        std::vector<float> frame(2 * n), got(n);
        for (std::size_t f = 1; f + 1 < coef.size(); ++f) { // inner frames have both neighbours
            for (std::size_t i = 0; i < 2 * n; ++i)
                frame[i] = float(signal[f * n + i]);
            mdct.compute(frame.data(), got.data());
            for (std::size_t k = 0; k < n; ++k)
                EXPECT_NEAR(got[k], coef[f][k], 1e-4);
        }
    }
}

TEST(Transforms, PowerSpectrumOfSilenceDcAndASine)
{
    const std::size_t n = 4096;
    PowerSpectrum ps(n, blackmanHarris(n));
    std::vector<float> x(n, 0.0f), p(ps.bins());
    ps.compute(x.data(), p.data());
    for (float v : p)
        EXPECT_EQ(v, 0.0f);

    std::fill(x.begin(), x.end(), 0.5f);
    ps.compute(x.data(), p.data());
    EXPECT_GT(p[0], 1e6f * p[10]);

    const std::size_t k = 700;
    for (std::size_t i = 0; i < n; ++i)
        x[i] = float(std::sin(2 * pi * double(k) * double(i) / double(n)));
    ps.compute(x.data(), p.data());
    const auto peak = std::size_t(std::max_element(p.begin(), p.end()) - p.begin());
    EXPECT_EQ(peak, k);
    EXPECT_GT(p[k], 1e9f * p[k + 20]); // Blackman-Harris sidelobes are below -92 dB
}

TEST(Transforms, WindowsMeetThePerfectReconstructionCondition)
{
    for (const auto &w : {sineWindow(2048), kbdWindow(2048, 4), sineWindow(1152)}) {
        const std::size_t n = w.size() / 2;
        for (std::size_t i = 0; i < n; ++i)
            EXPECT_NEAR(w[i] * w[i] + w[i + n] * w[i + n], 1.0, 1e-5);
    }
}

TEST(SpectrumStats, FastDbAndPercentiles)
{
    for (double x = 1e-12; x < 1e6; x *= 1.37)
        EXPECT_NEAR(fastDb(float(x)), 10 * std::log10(x), 0.01) << x;
    EXPECT_LT(fastDb(0.0f), -200);
    // The four-at-a-time form gives exactly the scalar results, branches included: mantissas
    // either side of sqrt(2), zero, negative, tiny and not-a-number inputs, and a tail of three.
    std::vector<float> in = {0.0f, -1.0f, 1e-31f, 1e-30f, std::nanf(""), 1.41421350f, 1.41421366f, 2.828427f};
    for (float x = 1e-20f; x < 1e20f; x *= 1.0137f)
        in.push_back(x);
    in.resize(in.size() / 4 * 4 + 3, 7.0f);
    std::vector<float> out(in.size());
    fastDb(in.data(), out.data(), in.size());
    for (std::size_t i = 0; i < in.size(); ++i)
        EXPECT_EQ(std::bit_cast<std::uint32_t>(out[i]), std::bit_cast<std::uint32_t>(fastDb(in[i]))) << in[i];

    // One bin, floor power 1: frames at 10, 20, ..., 100 dB above the floor.
    SpectrumStats s(1, 1.0);
    for (int db = 10; db <= 100; db += 10) {
        const float p = float(std::pow(10.0, db / 10.0));
        s.add(&p);
    }
    EXPECT_NEAR(s.percentileDb(0.5)[0], 50, 1.0);
    EXPECT_NEAR(s.percentileDb(0.9)[0], 90, 1.0);
    // The mean of the powers is dominated by the loudest frame: 100 dB - 10 dB.
    EXPECT_NEAR(s.meanDb()[0], 90.46, 0.05);
}

// The MP3-shaped filterbank puts a tone in the line of its frequency and keeps white noise at
// its variance, the two properties the zero-line count relies on.
TEST(Transforms, HybridFilterbankPlacesToneAndKeepsNoiseLevel)
{
    HybridFilterbank bank;
    const std::size_t length = 8192;
    std::vector<float> reversed(length), bandSamples, lines(HybridFilterbank::granule);
    for (std::size_t line : {40u, 300u, 455u}) {
        // Centre of line `line`: (line + 0.5) / 1152 of the sample rate.
        for (std::size_t i = 0; i < length; ++i)
            reversed[length - 1 - i] = float(std::sin(2 * pi * (double(line) + 0.5) / 1152.0 * double(i)));
        bank.polyphase(reversed, 511, 200, bandSamples);
        bank.granuleLines(bandSamples, 40, lines.data());
        std::size_t peak = 0;
        for (std::size_t k = 0; k < lines.size(); ++k)
            if (std::fabs(lines[k]) > std::fabs(lines[peak]))
                peak = k;
        EXPECT_NEAR(double(peak), double(line), 1.0) << line;
    }
    std::mt19937 rng(3);
    std::normal_distribution<float> noise(0, 1);
    for (auto &v : reversed)
        v = noise(rng);
    bank.polyphase(reversed, 511, 200, bandSamples);
    double sum = 0;
    int count = 0;
    for (std::size_t t = 36; t + 36 < 200; t += 18) {
        bank.granuleLines(bandSamples, t, lines.data());
        for (float v : lines) {
            sum += double(v) * v;
            ++count;
        }
    }
    EXPECT_NEAR(sum / count, 1.0, 0.1);
}

namespace {

// MP3's decoding from its definition: each granule's 36 windowed inverse-MDCT samples of every
// band (`blockOf(g, v)` fills v[band * 36 + i]) overlap-added, odd bands frequency-inverted, and
// the synthesis with D[m] cos((2k+1)(m+16)pi/64). Returns the bank's band samples of the output,
// whose step t meets the decoder's band sample t.
std::vector<float> decodeAndAnalyse(std::size_t granules, const std::function<void(std::size_t, double *)> &blockOf)
{
    static constexpr std::int32_t window[512] = {
#include "Mp3Window.inc"
    };
    constexpr std::size_t bands = 32, lines = 18;
    std::vector<double> bandSamples((granules + 1) * lines * bands, 0.0), overlap(bands * lines, 0.0);
    std::vector<double> v(bands * 36);
    for (std::size_t g = 0; g < granules; ++g) {
        blockOf(g, v.data());
        for (std::size_t sb = 0; sb < bands; ++sb)
            for (std::size_t i = 0; i < 36; ++i) {
                if (i < lines) {
                    double out = v[sb * 36 + i] + overlap[sb * lines + i];
                    if (sb % 2 == 1 && i % 2 == 1)
                        out = -out;
                    bandSamples[((g * lines) + i) * bands + sb] = out;
                } else {
                    overlap[sb * lines + i - lines] = v[sb * 36 + i];
                }
            }
    }
    const std::size_t steps = (granules + 1) * lines, length = 32 * steps + 1024;
    std::vector<double> pcm(length, 0.0);
    for (std::size_t t = 0; t < steps; ++t)
        for (std::size_t m = 0; m < 512; ++m) {
            double x = 0;
            for (std::size_t k = 0; k < bands; ++k)
                x += bandSamples[t * bands + k] * std::cos(double(2 * k + 1) * double(m + 16) * pi / 64);
            pcm[32 * t + m] += double(window[m]) * x;
        }
    std::vector<float> reversed(length);
    for (std::size_t i = 0; i < length; ++i)
        reversed[length - 1 - i] = float(pcm[i]);
    std::vector<float> analysed;
    // Step t of the bank ends at sample 512 + 32t, so it meets the decoder's band sample t.
    HybridFilterbank().polyphase(reversed, 512, steps - 1, analysed);
    return analysed;
}

// How far lines the bank gave lie from the lines the decoder was given, relative to their size,
// after the one scale that fits them best (the bank's scale is its own).
double relativeError(const std::vector<std::pair<double, double>> &givenAndAnalysed)
{
    double num = 0, den = 0;
    for (auto [a, b] : givenAndAnalysed) {
        num += a * b;
        den += b * b;
    }
    const double scale = num / den;
    double err = 0, total = 0;
    for (auto [a, b] : givenAndAnalysed) {
        err += (a - scale * b) * (a - scale * b);
        total += a * a;
    }
    return std::sqrt(err / total);
}

} // namespace

// A decoder's output, analysed at its own grid, gives back the lines the decoder was given: the
// long blocks' butterflies and 36-sample inverse MDCT with the sine window, run on random lines,
// undone by the bank to float precision.
TEST(Transforms, HybridFilterbankUndoesTheDecodersSynthesis)
{
    constexpr std::size_t granules = 12, bands = 32, lines = 18;
    const double c[8] = {-0.6, -0.535, -0.33, -0.185, -0.095, -0.041, -0.0142, -0.0037};
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> q(-9, 9);
    std::vector<std::vector<double>> given(granules, std::vector<double>(bands * lines));
    const std::vector<float> analysed = decodeAndAnalyse(granules, [&](std::size_t g, double *v) {
        std::vector<double> xr(bands * lines);
        for (std::size_t k = 0; k < xr.size(); ++k)
            xr[k] = given[g][k] = double(q(rng)) * (1 + double(k % 7) / 7);
        for (std::size_t sb = 1; sb < bands; ++sb)
            for (std::size_t i = 0; i < 8; ++i) {
                const double cs = 1 / std::sqrt(1 + c[i] * c[i]), ca = c[i] / std::sqrt(1 + c[i] * c[i]);
                const double bu = xr[sb * lines - 1 - i], bd = xr[sb * lines + i];
                xr[sb * lines - 1 - i] = bu * cs - bd * ca;
                xr[sb * lines + i] = bd * cs + bu * ca;
            }
        for (std::size_t sb = 0; sb < bands; ++sb)
            for (std::size_t i = 0; i < 36; ++i) {
                double x = 0;
                for (std::size_t k = 0; k < lines; ++k)
                    x += xr[sb * lines + k] * std::cos(pi / 72 * double(2 * i + 1 + 18) * double(2 * k + 1));
                v[sb * 36 + i] = x * std::sin(pi / 36 * (double(i) + 0.5));
            }
    });
    std::vector<float> out(HybridFilterbank::granule);
    std::vector<std::pair<double, double>> pairs;
    for (std::size_t g = 1; g + 1 < granules; ++g) {
        HybridFilterbank().granuleLines(analysed, g * lines, out.data());
        for (std::size_t k = 0; k < out.size(); ++k)
            pairs.emplace_back(given[g][k], out[k]);
    }
    EXPECT_LT(relativeError(pairs), 2e-4);
}

// The same for granules coded as short blocks: three 12-sample inverse MDCTs with their sine
// window at samples 6, 12 and 18 of each band's 36, no butterflies. Read as a long block, such a
// granule gives nothing like the lines.
TEST(Transforms, HybridFilterbankUndoesTheDecodersShortBlocks)
{
    constexpr std::size_t granules = 12, bands = 32, windows = 3, shortLines = 6;
    std::mt19937 rng(9);
    std::uniform_int_distribution<int> q(-9, 9);
    std::vector<std::vector<double>> given(granules, std::vector<double>(windows * bands * shortLines));
    const std::vector<float> analysed = decodeAndAnalyse(granules, [&](std::size_t g, double *v) {
        for (std::size_t k = 0; k < given[g].size(); ++k)
            given[g][k] = double(q(rng)) * (1 + double(k % 5) / 5);
        std::fill(v, v + bands * 36, 0.0);
        for (std::size_t sb = 0; sb < bands; ++sb)
            for (std::size_t w = 0; w < windows; ++w)
                for (std::size_t i = 0; i < 12; ++i) {
                    double x = 0;
                    for (std::size_t k = 0; k < shortLines; ++k)
                        x += given[g][w * bands * shortLines + sb * shortLines + k] *
                             std::cos(pi / 24 * double(2 * i + 1 + 6) * double(2 * k + 1));
                    v[sb * 36 + 6 + 6 * w + i] += x * std::sin(pi / 12 * (double(i) + 0.5));
                }
    });
    std::vector<float> out(HybridFilterbank::granule), asLong(HybridFilterbank::granule);
    std::vector<std::pair<double, double>> pairs, longPairs;
    for (std::size_t g = 1; g + 1 < granules; ++g) {
        HybridFilterbank().granuleShortLines(analysed, g * 18, out.data());
        HybridFilterbank().granuleLines(analysed, g * 18, asLong.data());
        for (std::size_t k = 0; k < out.size(); ++k) {
            pairs.emplace_back(given[g][k], out[k]);
            longPairs.emplace_back(given[g][k], asLong[k]);
        }
    }
    EXPECT_LT(relativeError(pairs), 2e-4);
    EXPECT_GT(relativeError(longPairs), 0.5);
}

// The scans ask for a range of bands only; those lines must be exactly the ones the whole bank
// gives, whatever groups of bands the range falls into.
TEST(Transforms, HybridFilterbankBandRangesGiveTheSameLines)
{
    HybridFilterbank bank;
    const std::size_t length = 8192;
    std::vector<float> reversed(length), all, part, full(HybridFilterbank::granule), lines(HybridFilterbank::granule);
    std::mt19937 rng(5);
    std::normal_distribution<float> noise(0, 1);
    for (auto &v : reversed)
        v = noise(rng);
    bank.polyphase(reversed, 511, 120, all);
    bank.granuleLines(all, 40, full.data());
    for (auto [first, last] : {std::pair{7u, 29u}, std::pair{0u, 3u}, std::pair{6u, 31u}, std::pair{28u, 31u}}) {
        bank.polyphase(reversed, 511, 120, part, first, last);
        bank.granuleLines(part, 40, lines.data(), first, last);
        for (std::size_t k = first * HybridFilterbank::lines; k < (last + 1) * HybridFilterbank::lines; ++k)
            ASSERT_EQ(lines[k], full[k]) << "bands " << first << ".." << last << ", line " << k;
    }
}

// The grid scan on a signal built from MDCT frames on a known grid, with every other line
// above 5 kHz zeroed and the result rounded to 16 bits: it finds the grid and a strong contrast.
// On noise it finds none.
TEST(GridScan, FindsTheGridOfASynthesisedDecode)
{
    const std::size_t n = 1024, frames = 120, offset = 300;
    const auto window = kbdWindow(2 * n, 4);
    std::vector<double> signal(offset + (frames + 1) * n, 0.0);
    std::vector<double> basis(2 * n * n);
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t i = 0; i < 2 * n; ++i)
            basis[k * 2 * n + i] = window[i] * std::sqrt(2.0 / double(n)) *
                                   std::cos(pi / double(n) * (double(i) + 0.5 + double(n) / 2) * (double(k) + 0.5));
    std::mt19937 rng(11);
    std::normal_distribution<double> g(0, 0.01);
    for (std::size_t f = 0; f < frames; ++f)
        for (std::size_t k = 0; k < n; ++k) {
            if (k > 232 && k % 2 == 0) // above 5 kHz at 44.1 kHz, every other line zero
                continue;
            const double c = g(rng);
            const double *b = basis.data() + k * 2 * n;
            for (std::size_t i = 0; i < 2 * n; ++i)
                signal[offset + f * n + i] += c * b[i];
        }
    auto scanOf = [&](const std::vector<float> &x) {
        GridScan scan(std::int64_t(x.size()), std::ldexp(1.0, -15) / std::sqrt(12.0));
        scan.offer(0, x.data(), std::int64_t(x.size()), 1);
        return scan.scan(n, window, 5000.0 / 44100, 20000.0 / 44100);
    };
    std::vector<float> pcm(signal.size());
    for (std::size_t i = 0; i < signal.size(); ++i)
        pcm[i] = float(std::round(signal[i] * 32768) / 32768);
    const GridResult decode = scanOf(pcm);
    EXPECT_EQ(decode.offset, int(offset));
    EXPECT_GT(decode.contrast, 0.5);

    std::vector<float> noise(441000);
    for (auto &v : noise)
        v = float(std::round(g(rng) * 32768) / 32768);
    EXPECT_LT(std::fabs(scanOf(noise).contrast), 0.1);
}

// Each stretch is the fullest of the places its part of the track offers: on a track that is
// silent but for a burst of noise early in the first part, the first stretch holds the burst
// (one place a part, in its middle, holds silence there).
TEST(GridScan, KeepsTheFullestPlaceOfEachPart)
{
    const std::int64_t frames = 48 * 44100, firstPart = 44100;
    const std::int64_t part = (frames - 2 * 44100 - std::int64_t(GridScan::segmentLength)) / GridScan::segments;
    std::vector<float> track(std::size_t(frames), 0.0f);
    std::mt19937 rng(13);
    std::normal_distribution<float> noise(0, 0.05f);
    for (std::int64_t i = firstPart; i < firstPart + part * 3 / 10; ++i)
        track[std::size_t(i)] = noise(rng);
    auto firstStretchEnergy = [&](int choices) {
        GridScan scan(frames, std::ldexp(1.0, -15) / std::sqrt(12.0), choices);
        // offered in blocks, as the analyzer streams a track
        for (std::int64_t at = 0; at < frames; at += 4096)
            scan.offer(at, track.data() + at, std::min<std::int64_t>(4096, frames - at), 1);
        EXPECT_TRUE(scan.isFilled(0));
        double e = 0;
        for (float v : scan.channel(0, 0))
            e += double(v) * v;
        return e;
    };
    EXPECT_EQ(firstStretchEnergy(1), 0.0);
    EXPECT_GT(firstStretchEnergy(4), 0.5 * double(GridScan::segmentLength) * 0.05 * 0.05);
}

// The 32 kHz scan sees the track through its own converter: a tone must land on the 32 kHz
// time line at the right place (output j is input j * 441 / 320), from any stretch start, or a
// grid found in one stretch would not be the grid of another.
TEST(ResampledGrid, ConvertsOntoOneTimeLine)
{
    struct Case
    {
        int rate;
        double hz;
        std::int64_t inStart, outStart;
    };
    const Case cases[] = {{44100, 1000, 0, 200}, {44100, 9000, 5000, 3700}, {44100, 12000, 123457, 89600},
                          {48000, 6000, 7, 1000}};
    for (const Case &c : cases) {
        ResampledGrid grid(c.inStart + 20000, c.rate, 1e-5);
        std::vector<float> in(20000);
        for (std::size_t i = 0; i < in.size(); ++i)
            in[i] = float(std::sin(2 * pi * c.hz * double(c.inStart + std::int64_t(i)) / c.rate));
        std::vector<float> out(4000);
        grid.convert(in, c.inStart, c.outStart, out);
        double worst = 0;
        for (std::size_t j = 100; j < out.size() - 100; ++j) {
            const double t = double(c.outStart + std::int64_t(j)) / ResampledGrid::targetRate;
            worst = std::max(worst, std::fabs(out[j] - std::sin(2 * pi * c.hz * t)));
        }
        EXPECT_LT(worst, 2e-3) << c.rate << " " << c.hz;
    }
    // Above 16 kHz nothing may fold back into the band the scan counts.
    ResampledGrid grid(40000, 44100, 1e-5);
    std::vector<float> in(20000), out(4000);
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = float(std::sin(2 * pi * 19000 * double(i) / 44100));
    grid.convert(in, 0, 200, out);
    double peak = 0;
    for (std::size_t j = 100; j < out.size() - 100; ++j)
        peak = std::max(peak, double(std::fabs(out[j])));
    EXPECT_LT(peak, 1e-3);
}

// The loops built for AVX2 must give the baseline loops' results bit for bit (the thresholds were
// fitted on those): each transform and each scan runs with them and without them. The signal is
// a few dozen tones rounded to 16 bits, so that the scans count lines near zero among loud ones.
TEST(Transforms, Avx2LoopsGiveTheBaselineBits)
{
    if (!simd::avx2Enabled())
        GTEST_SKIP() << "this processor has no AVX2";
    struct Restore
    {
        ~Restore() { simd::avx2Enabled() = true; }
    } restore;
    auto withAndWithout = [](auto run) {
        simd::avx2Enabled() = false;
        const auto baseline = run();
        simd::avx2Enabled() = true;
        return std::pair{baseline, run()};
    };
    auto sameBits = [](const std::vector<float> &a, const std::vector<float> &b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
    };
    std::vector<float> x(5 * 44100);
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> u(0, 1);
    for (int tone = 0; tone < 40; ++tone) {
        const double hz = 2000 + 19000 * u(rng), amp = 0.01 * u(rng), rate = 0.5 + 4 * u(rng);
        for (std::size_t i = 0; i < x.size(); ++i) {
            const double t = double(i) / 44100;
            x[i] += float(amp * (0.6 + 0.4 * std::sin(2 * pi * rate * t)) * std::sin(2 * pi * hz * t));
        }
    }
    for (auto &v : x)
        v = float(std::round(double(v) * 32768) / 32768);

    for (std::size_t n : {576u, 1024u}) {
        Mdct mdct(n, n == 1024 ? kbdWindow(2 * n, 4) : sineWindow(2 * n));
        const auto [baseline, avx2] = withAndWithout([&] {
            std::vector<float> all, out(n);
            for (std::size_t f = 0; f < 40; ++f) {
                mdct.compute(x.data() + 1000 + 37 * f, out.data());
                all.insert(all.end(), out.begin(), out.end());
            }
            return all;
        });
        EXPECT_TRUE(sameBits(baseline, avx2)) << "MDCT of " << n;
    }

    for (std::size_t n : {576u, 4096u}) {
        PowerSpectrum spectrum(n, n == 576 ? hann(n) : blackmanHarris(n));
        const auto [baseline, avx2] = withAndWithout([&] {
            std::vector<float> all, power(spectrum.bins(), 0.0f);
            for (std::size_t f = 0; f < 10; ++f) {
                spectrum.compute(x.data() + 5000 + 911 * f, power.data(), f == 0 ? 0 : 27, spectrum.bins() - 3 * f);
                all.insert(all.end(), power.begin(), power.end());
            }
            return all;
        });
        EXPECT_TRUE(sameBits(baseline, avx2)) << "power spectrum of " << n;
    }

    {
        // Long-term statistics of a few spectra (2049 bins: a last band of one bin) and fastDb
        // of values from silence to full scale.
        PowerSpectrum spectrum(4096, blackmanHarris(4096));
        const auto [baseline, avx2] = withAndWithout([&] {
            SpectrumStats stats(spectrum.bins(), 1e-9);
            std::vector<float> power(spectrum.bins());
            for (std::size_t f = 0; f < 30; ++f) {
                spectrum.compute(x.data() + 2048 * f, power.data());
                stats.add(power.data());
            }
            std::vector<double> all;
            for (const auto &v : {stats.meanDb(), stats.percentileDb(0.1), stats.percentileDb(0.9)})
                all.insert(all.end(), v.begin(), v.end());
            std::vector<float> db(power.size());
            power[3] = 0;
            power[11] = -1;
            fastDb(power.data(), db.data(), power.size());
            all.insert(all.end(), db.begin(), db.end()); // each float exactly
            return all;
        });
        ASSERT_EQ(baseline.size(), avx2.size());
        EXPECT_EQ(std::memcmp(baseline.data(), avx2.data(), baseline.size() * sizeof(double)), 0) << "spectrum statistics";
    }

    HybridFilterbank bank;
    const std::vector<float> reversed(x.rbegin(), x.rbegin() + 8192);
    for (auto [first, last] : {std::pair{0u, 31u}, std::pair{6u, 28u}, std::pair{28u, 31u}}) {
        const auto [baseline, avx2] = withAndWithout([&] {
            std::vector<float> bandSamples, lines(HybridFilterbank::granule), all;
            bank.polyphase(reversed, 511 + 13, 121, bandSamples, first, last); // an odd count of steps
            all = bandSamples;
            for (std::size_t t = 0; t + 36 <= 121; t += 17) {
                bank.granuleLines(bandSamples, t, lines.data(), first, last);
                all.insert(all.end(), lines.begin(), lines.end());
            }
            return all;
        });
        EXPECT_TRUE(sameBits(baseline, avx2)) << "filterbank, bands " << first << ".." << last;
    }

    const auto [baseline, avx2] = withAndWithout([&] {
        GridScan scan(std::int64_t(x.size()), std::ldexp(1.0, -15) / std::sqrt(12.0));
        scan.offer(0, x.data(), std::int64_t(x.size()), 1);
        return std::vector<GridResult>{scan.scan(1024, kbdWindow(2048, 4), 5000.0 / 44100, 20000.0 / 44100),
                                       scan.scanHybrid(5000.0 / 44100, 20000.0 / 44100, 0.005)};
    });
    for (std::size_t i = 0; i < baseline.size(); ++i) {
        EXPECT_GT(baseline[i].bestShare, 0) << "scan " << i << " counted no line near zero";
        EXPECT_EQ(baseline[i].offset, avx2[i].offset) << "scan " << i;
        EXPECT_EQ(baseline[i].candidates, avx2[i].candidates) << "scan " << i;
        EXPECT_EQ(baseline[i].bestShare, avx2[i].bestShare) << "scan " << i;
        EXPECT_EQ(baseline[i].referenceShare, avx2[i].referenceShare) << "scan " << i;
        EXPECT_EQ(baseline[i].contrast, avx2[i].contrast) << "scan " << i;
        EXPECT_EQ(baseline[i].sharpness, avx2[i].sharpness) << "scan " << i;
    }
}

// Mid and side blocks taken as a pair give each signal the statistics it gets block by block.
TEST(GranuleHoles, APairAddsWhatTwoSingleAddsDo)
{
    std::mt19937 rng(23);
    std::normal_distribution<float> noise(0, 1);
    GranuleHoles pairMid(44100, 1e-10), pairSide(44100, 1e-10), mid(44100, 1e-10), side(44100, 1e-10);
    std::vector<float> a(GranuleHoles::blockLength), b(GranuleHoles::blockLength);
    for (int block = 0; block < 400; ++block) {
        // Loud and quiet blocks (not the same ones in the two signals), the top bands now full,
        // now empty, so that every count moves.
        const float levelA = block % 3 ? 0.1f : 1e-6f, levelB = block % 4 == 1 ? 1e-6f : 0.05f;
        const float top = block % 5 < 2 ? 1.0f : 0.0f;
        for (std::size_t i = 0; i < a.size(); ++i) {
            a[i] = levelA * (noise(rng) + (i % 2 ? top : -top));
            b[i] = levelB * (noise(rng) + (i % 2 ? 1.0f - top : top - 1.0f));
        }
        const int phase = block % GranuleHoles::phases;
        GranuleHoles::add(phase, pairMid, a.data(), pairSide, b.data());
        mid.add(phase, a.data());
        side.add(phase, b.data());
    }
    ASSERT_GT(mid.loudBlocks(), 0);
    for (auto [pair, single] : {std::pair{&pairMid, &mid}, std::pair{&pairSide, &side}}) {
        EXPECT_EQ(pair->loudBlocks(), single->loudBlocks());
        for (std::size_t band = 0; band < single->bands(); ++band) {
            EXPECT_EQ(pair->shareBelow(band, GranuleHoles::holeDb), single->shareBelow(band, GranuleHoles::holeDb));
            EXPECT_EQ(pair->shareAbove(band, GranuleHoles::fullDb), single->shareAbove(band, GranuleHoles::fullDb));
            EXPECT_EQ(pair->switchedShare(band), single->switchedShare(band));
        }
    }
}
