#include "Lattice.h"

#include "Simd.h"

#include <algorithm>
#include <array>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace km::analyzer {

namespace {

// AAC's scale-factor bands of a long window at 44.1 and 48 kHz (line offsets, 49 bands).
constexpr std::array<std::uint16_t, 50> aacEdges = {
    0,   4,   8,   12,  16,  20,  24,  28,  32,  36,  40,  48,  56,  64,  72,  80,  88,
    96,  108, 120, 132, 144, 160, 176, 196, 216, 240, 264, 292, 320, 352, 384, 416, 448,
    480, 512, 544, 576, 608, 640, 672, 704, 736, 768, 800, 832, 864, 896, 928, 1024};
// MP3's scale-factor bands of a long block at 44.1 and at 48 kHz (22 bands, the last one the
// band without a scale factor of its own, which still has one step).
constexpr std::array<std::uint16_t, 23> mp3Edges44 = {0,  4,  8,   12,  16,  20,  24,  30,  36,  44,  52, 62,
                                                      74, 90, 110, 134, 162, 196, 238, 288, 342, 418, 576};
constexpr std::array<std::uint16_t, 23> mp3Edges48 = {0,  4,  8,   12,  16,  20,  24,  30,  36,  42,  50, 60,
                                                      72, 88, 106, 128, 156, 190, 230, 276, 330, 384, 576};
// ... and at 32 kHz, the rate lame encodes 96 kbps and below at.
constexpr std::array<std::uint16_t, 23> mp3Edges32 = {0,   4,   8,   12,  16,  20,  24,  30,  36,  44,  54, 66,
                                                      82,  102, 126, 156, 194, 240, 296, 364, 448, 550, 576};

// MP3's scale-factor bands of a short block at 44.1 and at 48 kHz (13 bands of each window's
// 192 lines).
constexpr std::array<std::uint16_t, 14> mp3ShortEdges44 = {0, 4, 8, 12, 16, 22, 30, 40, 52, 66, 84, 106, 136, 192};
constexpr std::array<std::uint16_t, 14> mp3ShortEdges48 = {0, 4, 8, 12, 16, 22, 28, 38, 50, 64, 80, 100, 126, 192};
constexpr std::array<std::uint16_t, 14> mp3ShortEdges32 = {0, 4, 8, 12, 16, 22, 30, 42, 58, 78, 104, 138, 180, 192};

std::span<const std::uint16_t> mp3Edges(int sampleRate)
{
    return sampleRate == 48000 ? std::span<const std::uint16_t>(mp3Edges48)
           : sampleRate == 32000 ? std::span<const std::uint16_t>(mp3Edges32)
                                 : std::span<const std::uint16_t>(mp3Edges44);
}

std::span<const std::uint16_t> mp3ShortEdges(int sampleRate)
{
    return sampleRate == 48000 ? std::span<const std::uint16_t>(mp3ShortEdges48)
           : sampleRate == 32000 ? std::span<const std::uint16_t>(mp3ShortEdges32)
                                 : std::span<const std::uint16_t>(mp3ShortEdges44);
}

// A line counts when it stands this many rounding-noise deviations high.
constexpr double minSnr = 6.0;
// A line lies on the lattice when its |x|^(3/4), in units of the spacing, is this close to a
// whole number, widened to 2.5 deviations of what the rounding noise does to it; a line whose
// tolerance would be wider than `widest` is not tested (the noise hides the lattice there).
constexpr double tightest = 0.06, widest = 0.15;
// Lines beyond this multiple of the spacing are not tested: a small error of the spacing grows
// with the multiple.
constexpr double largestMultiple = 12.0;
// Lines tested at one offset, below which the scan says nothing.
constexpr std::int64_t minTested = 30;
// The share of tested lines that lies on a lattice by chance is about 0.2-0.3 on genuine audio:
// the search ranks offsets by the lines on it beyond this share.
constexpr double chanceShare = 0.35;

// How many of a tally's lines lie on the lattice beyond what chance puts there.
double beyondChance(const LatticeTally &t)
{
    return double(t.onLattice) - chanceShare * double(t.tested);
}

// A cautious lower bound (three deviations) of a share measured on `n` lines (Wilson's interval).
double lowerBound(double p, double n)
{
    if (n <= 0)
        return 0;
    const double z2 = 9.0;
    return (p + z2 / (2 * n) - std::sqrt(z2 * p * (1 - p) / n + z2 * z2 / (4 * n * n))) / (1 + z2 / n);
}

// linesOf's four-lane loop on eight lanes, built for AVX2, for lines [k, hi) in steps of eight;
// returns where it stopped. Square roots and divisions are correctly rounded in either width.
KM_TARGET_AVX2 std::size_t linesOfAvx2(const float *x, std::size_t k, std::size_t hi, float least, float scale2,
                                       float *y, float *var)
{
    using simd::f8;
    using simd::i8;
    const f8 leastV = simd::splat8(least), scaleV = simd::splat8(scale2), tiny = simd::splat8(1e-30f);
    const i8 magnitude = simd::i8{} + 0x7FFFFFFF;
    for (; k + 8 <= hi; k += 8) {
        const f8 a = __builtin_bit_cast(f8, __builtin_bit_cast(i8, simd::load8(x + k)) & magnitude);
        const i8 keep = a >= leastV;
        const f8 root = __builtin_ia32_sqrtps256(a);
        simd::store8(y + k, __builtin_bit_cast(f8, keep & __builtin_bit_cast(i8, __builtin_ia32_sqrtps256(a * root))));
        // as _mm_max_ps(root, tiny): root where it is the larger, else tiny
        const f8 floor = __builtin_bit_cast(f8, root > tiny ? __builtin_bit_cast(i8, root) : __builtin_bit_cast(i8, tiny));
        simd::store8(var + k, __builtin_bit_cast(f8, keep & __builtin_bit_cast(i8, scaleV / floor)));
    }
    return k;
}

// |x|^(3/4) of lines [lo, hi) and the variance the rounding noise gives it; 0 for lines too
// quiet to count.
void linesOf(const float *x, std::size_t lo, std::size_t hi, double noiseStd, float *y, float *var)
{
    const auto least = float(minSnr * noiseStd), scale2 = float(0.5625 * noiseStd * noiseStd);
    std::size_t k = lo;
    if (simd::hasAvx2())
        k = linesOfAvx2(x, k, hi, least, scale2, y, var);
#if defined(__SSE2__)
    const __m128 leastV = _mm_set1_ps(least), scaleV = _mm_set1_ps(scale2), signBit = _mm_set1_ps(-0.0f),
                 tiny = _mm_set1_ps(1e-30f);
    for (; k + 4 <= hi; k += 4) {
        const __m128 a = _mm_andnot_ps(signBit, _mm_loadu_ps(x + k));
        const __m128 keep = _mm_cmpge_ps(a, leastV);
        const __m128 root = _mm_sqrt_ps(a);
        _mm_storeu_ps(y + k, _mm_and_ps(keep, _mm_sqrt_ps(_mm_mul_ps(a, root))));
        // d(|x|^(3/4)) = 3/4 |x|^(-1/4) dx (the maximum only keeps the lines not counted finite)
        _mm_storeu_ps(var + k, _mm_and_ps(keep, _mm_div_ps(scaleV, _mm_max_ps(root, tiny))));
    }
#endif
    for (; k < hi; ++k) {
        const float a = std::fabs(x[k]);
        const float root = std::sqrt(a);
        y[k] = a >= least ? std::sqrt(a * root) : 0.0f;
        var[k] = a >= least ? scale2 / std::max(root, 1e-30f) : 0.0f;
    }
}

// The lines of one band (from linesOf) tested against the lattice set by its quietest line
// counted.
LatticeTally latticeOfLines(const float *y, const float *var, std::size_t count)
{
    using simd::f4;
    using simd::i4;
    const f4 zero = simd::splat(0.0f);
    // Lines k..k+3; where the band ends inside them (MP3 has such bands), the lanes past its end
    // hold lines not counted (0), and nothing past it is read.
    auto group = [&](const float *p, std::size_t k) {
        if (k + 4 <= count)
            return simd::load(p + k);
        f4 g = zero;
        for (std::size_t l = 0; k + l < count; ++l)
            g[l] = p[k + l];
        return g;
    };
    // The quietest line counted, lane by lane and then across the lanes.
    f4 least = simd::splat(3.0e38f), leastVar = zero;
    i4 counted = {};
    for (std::size_t k = 0; k < count; k += 4) {
        const f4 v = group(y, k);
        const i4 on = v > zero;
        counted -= on;
        const i4 lower = on & (v < least);
        least = simd::select(lower, v, least);
        leastVar = simd::select(lower, group(var, k), leastVar);
    }
    LatticeTally best;
    if (counted[0] + counted[1] + counted[2] + counted[3] < 3)
        return best;
    float yQ = least[0], varQ = leastVar[0];
    for (int l = 1; l < 4; ++l)
        if (least[l] < yQ) {
            yQ = least[l];
            varQ = leastVar[l];
        }
    const f4 quietest = simd::splat(yQ), varQV = simd::splat(varQ);
    const f4 tight2 = simd::splat(float(tightest * tightest)), wide2 = simd::splat(float(widest * widest));
    const f4 largest = simd::splat(float(largestMultiple)), half = simd::splat(0.5f), spread2 = simd::splat(6.25f);
    // The quietest line is |q| = 1, or 2 where the band holds no line of 1: both lattices are
    // tested in one pass over the lines, each with the same operations as on its own.
    const float inv1 = 1.0f / yQ, inv2 = 2.0f / yQ;
    const f4 invV[2] = {simd::splat(inv1), simd::splat(inv2)};
    const f4 invSq[2] = {simd::splat(inv1 * inv1), simd::splat(inv2 * inv2)};
    i4 tested[2] = {}, on[2] = {};
    for (std::size_t k = 0; k < count; k += 4) {
        const f4 v = group(y, k), lineVar = group(var, k);
        const i4 other = v != quietest;
        for (int j = 0; j < 2; ++j) {
            const f4 r = v * invV[j];
            // (2.5 deviations)^2 of r: the line's own noise and that of the spacing, times r
            const f4 spread = spread2 * (lineVar + r * r * varQV) * invSq[j];
            const f4 tolerance2 = simd::select(spread < tight2, tight2, spread);
            // r >= 0.5 where tested, so truncating r + 0.5 rounds it
            const f4 e = r - __builtin_convertvector(__builtin_convertvector(r + half, i4), f4);
            // the line that sets the spacing (and lines not counted, at 0) are not tested
            const i4 valid = other & (r >= half) & (r <= largest) & (tolerance2 <= wide2);
            tested[j] -= valid;
            on[j] -= valid & (e * e < tolerance2);
        }
    }
    for (int j = 0; j < 2; ++j) {
        const std::int64_t t = tested[j][0] + tested[j][1] + tested[j][2] + tested[j][3],
                           o = on[j][0] + on[j][1] + on[j][2] + on[j][3];
        if (t > 0 && (best.tested == 0 || o * best.tested > best.onLattice * t))
            best = {o, t};
    }
    return best;
}

} // namespace

LatticeTally latticeOfBand(const float *coefficients, std::size_t count, double noiseStd)
{
    std::vector<float> y(count), var(count);
    linesOf(coefficients, 0, count, noiseStd, y.data(), var.data());
    return latticeOfLines(y.data(), var.data(), count);
}

LatticeScan::LatticeScan(const GridScan &stretches, int channels, double sampleStd, Codec codec, int sampleRate)
    : m_stretches(stretches), m_channels(channels), m_sampleStd(sampleStd), m_codec(codec),
      m_grid(codec == Codec::aac ? 1024 : HybridFilterbank::granule),
      m_edges(codec == Codec::aac ? std::span<const std::uint16_t>(aacEdges) : mp3Edges(sampleRate)),
      m_shortEdges(mp3ShortEdges(sampleRate))
{
    if (codec == Codec::aac)
        m_mdct.emplace(m_grid, kbdWindow(2 * m_grid, 4));
    for (int c = 0; c < 4; ++c) {
        m_x[c].resize(m_grid);
        m_y[c].resize(m_grid);
        m_var[c].resize(m_grid);
        if (codec == Codec::mp3) {
            m_s[c].resize(HybridFilterbank::granule);
            m_sy[c].resize(HybridFilterbank::granule);
            m_svar[c].resize(HybridFilterbank::granule);
        }
    }
}

bool LatticeScan::frameLines(std::size_t stretch, int c, std::size_t offset, int frame, int frames, std::size_t kLo,
                             std::size_t kHi, Blocks blocks)
{
    const std::vector<float> &x = m_stretches.channel(stretch, c);
    if (m_codec == Codec::aac) {
        const std::size_t at = offset + std::size_t(frame) * m_grid;
        if (at + 2 * m_grid > stretchLength)
            return false;
        m_mdct->compute(x.data() + at, m_x[c].data());
        return true;
    }
    // A granule's lines take 36 band samples of one polyphase phase; the offsets of a phase
    // share them (the step of band sample t ends at sample 511 + phase + 32t, as in GridScan).
    const std::size_t phase = offset % 32, step = offset / 32 + 18 * std::size_t(frame);
    const std::size_t available = (stretchLength - HybridFilterbank::taps - phase) / 32;
    if (step + 36 > available)
        return false;
    const std::size_t firstBand = kLo / HybridFilterbank::lines, lastBand = (kHi - 1) / HybridFilterbank::lines;
    BandCache &cache = m_bands[c];
    // Enough for every offset of the phase (the search measures them one after another) and all
    // `frames` frames of each: at least step + 36, since step < 18 + 18 * (frames - 1).
    const std::size_t needed = std::min(available, m_grid / 32 + 18 * std::size_t(std::max(frames, 1)) + 18);
    if (cache.stretch != stretch || cache.phase != phase || cache.lastBand < lastBand || cache.steps < needed) {
        std::vector<std::vector<float>> &reversed = m_reversed[c];
        reversed.resize(m_stretches.stretchStarts().size());
        if (reversed[stretch].empty())
            reversed[stretch].assign(x.rbegin(), x.rend());
        cache.steps = needed;
        m_hybrid.polyphase(reversed[stretch], HybridFilterbank::taps - 1 + phase, cache.steps, cache.samples,
                           firstBand, lastBand);
        cache.stretch = stretch;
        cache.phase = phase;
        cache.lastBand = lastBand;
    }
    if (blocks != Blocks::shortOnly)
        m_hybrid.granuleLines(cache.samples, step, m_x[c].data(), firstBand, lastBand);
    if (blocks != Blocks::longOnly)
        m_hybrid.granuleShortLines(cache.samples, step, m_s[c].data(), firstBand, lastBand);
    return true;
}

LatticeTally LatticeScan::measure(std::size_t offset, const std::vector<std::size_t> &stretches, int frames,
                                  std::size_t kLo, std::size_t kHi, Pairs pairs, Blocks blocks, LatticeTally *showing)
{
    auto count = [showing](LatticeTally &total, const LatticeTally &frame) {
        total += frame;
        if (showing && beyondChance(frame) > 0)
            *showing += frame;
    };
    const bool midSide = pairs == Pairs::either;
    const int sets = m_channels == 2 ? (midSide ? 4 : 2) : 1;
    const double sideStd = m_sampleStd / std::sqrt(2.0);
    // The bands of one block (lines x, y, var of each set, whose band edges are `edges`) that lie
    // wholly within lines [lo, hi).
    auto blockTally = [&](std::vector<float> *x, std::vector<float> *y, std::vector<float> *var, std::size_t base,
                          std::span<const std::uint16_t> edges, std::size_t lo, std::size_t hi) {
        if (m_channels == 2) {
            for (std::size_t k = base + lo; k < base + hi; ++k) {
                x[2][k] = 0.5f * (x[0][k] + x[1][k]);
                x[3][k] = 0.5f * (x[0][k] - x[1][k]);
            }
        }
        for (int c = 0; c < sets; ++c)
            linesOf(x[c].data(), base + lo, base + hi, c < 2 ? m_sampleStd : sideStd, y[c].data(), var[c].data());
        LatticeTally total;
        for (std::size_t b = 0; b + 1 < edges.size(); ++b) {
            const std::size_t from = edges[b], to = edges[b + 1];
            if (from < lo || to > hi)
                continue;
            auto band = [&](int c) {
                return latticeOfLines(y[c].data() + base + from, var[c].data() + base + from, to - from);
            };
            if (m_channels != 2) {
                total += band(0);
                continue;
            }
            // The encoder codes each band as left and right or as mid and side: the lattice
            // lies in the pair it chose.
            LatticeTally lr = band(0);
            lr += band(1);
            if (!midSide) {
                total += lr;
                continue;
            }
            LatticeTally ms = band(2);
            ms += band(3);
            const bool msBand = lr.tested == 0 || (ms.tested > 0 && ms.onLattice * lr.tested > lr.onLattice * ms.tested);
            total += msBand ? ms : lr;
        }
        return total;
    };
    // A short window's line f lies where a long block's line 3f does.
    const std::size_t shortLo = (kLo + 2) / 3, shortHi = kHi / 3;
    LatticeTally total;
    for (const std::size_t s : stretches) {
        for (int f = 0; f < frames; ++f) {
            if (!frameLines(s, 0, offset, f, frames, kLo, kHi, blocks))
                break;
            if (m_channels == 2)
                frameLines(s, 1, offset, f, frames, kLo, kHi, blocks);
            const LatticeTally longBlock =
                blocks == Blocks::shortOnly ? LatticeTally{} : blockTally(m_x, m_y, m_var, 0, m_edges, kLo, kHi);
            if (m_codec != Codec::mp3 || blocks == Blocks::longOnly) {
                count(total, longBlock);
                continue;
            }
            // An MP3 encoder codes a granule as one long block or three short ones (at attacks):
            // the lattice lies in the kind it chose, the one with more lines on it beyond chance.
            LatticeTally shortBlocks;
            for (std::size_t w = 0; w < HybridFilterbank::shortWindows; ++w)
                shortBlocks += blockTally(m_s, m_sy, m_svar, w * HybridFilterbank::shortGranule, m_shortEdges, shortLo,
                                          shortHi);
            count(total, blocks == Blocks::shortOnly || beyondChance(shortBlocks) > beyondChance(longBlock) ? shortBlocks
                                                                                                           : longBlock);
        }
    }
    return total;
}

bool LatticeScan::attackAtStart(std::size_t stretch) const
{
    // Blocks of a third of a granule, over the first four granules; the first difference weighs
    // the upper bands, where an attack stands out of what sounded before it.
    constexpr std::size_t block = HybridFilterbank::granule / HybridFilterbank::shortWindows, blocks = 12;
    constexpr double attackRatio = 8;
    const double noise = double(block) * 2 * m_sampleStd * m_sampleStd * m_channels;
    double before = -1;
    for (std::size_t b = 0; b < blocks; ++b) {
        double energy = 0;
        for (int c = 0; c < m_channels; ++c) {
            const std::vector<float> &x = m_stretches.channel(stretch, c);
            for (std::size_t n = std::max<std::size_t>(1, b * block); n < (b + 1) * block && n < x.size(); ++n) {
                const double d = double(x[n]) - double(x[n - 1]);
                energy += d * d;
            }
        }
        if (before >= 0 && energy > attackRatio * (before + noise))
            return true;
        before = energy;
    }
    return false;
}

LatticeScan::SearchPlan LatticeScan::planSearch(const std::vector<std::size_t> &searchable, std::size_t kLo, std::size_t kHi)
{
    // Every offset on the stretch given with the most lines to test (most lines are loud
    // enough to test, or not, at any offset alike): the search is most of the scan's time. For
    // AAC, in left and right (the mid and side signals doubled it for a few more decodes found).
    std::vector<std::pair<std::int64_t, std::size_t>> firstFrame;
    for (const std::size_t s : searchable)
        firstFrame.emplace_back(measure(0, {s}, 1, kLo, kHi, Pairs::leftRight).tested, s);
    std::sort(firstFrame.begin(), firstFrame.end(), std::greater<>());
    SearchPlan plan;
    const std::int64_t most = firstFrame.front().first;
    plan.typicalLines = firstFrame[(firstFrame.size() - 1) / 2].first;
    // An MP3 encoder codes a granule with an attack as three short blocks, and the granules
    // either side of it as start and stop blocks, whose windows the search's long-block reading
    // does not match; and the stretch whose first granule holds the most lines often begins at
    // an attack (a transient spreads over every line). So MP3's search takes first, of the
    // stretches with at least half the most lines, those whose first granules hold none (two
    // 320 and 256 kbps decodes of loud tracks found, searched on one stretch).
    if (m_codec == Codec::mp3)
        std::stable_partition(firstFrame.begin(), firstFrame.end(), [&](const std::pair<std::int64_t, std::size_t> &f) {
            return 2 * f.first >= most && !attackAtStart(f.second);
        });
    const std::pair<std::int64_t, std::size_t> richest = firstFrame.front();
    // AAC's search reads the two richest stretches (bands up to 5.5 kHz, about the cost of one
    // up to 11 kHz): the richest frame is often an attack, which an AAC encoder codes in short
    // windows that show no long frame's lattice (plucks and percussion).
    plan.stretches = {richest.second};
    if (m_codec == Codec::aac && firstFrame.size() > 1)
        plan.stretches.push_back(firstFrame[1].second);
    // A quiet or dark track holds few lines to test in one frame: the search then reads more
    // frames of the same stretches, as many as it takes to test some `searchLines` lines (at
    // most four), so that the grid can stand out of chance: 150 in MP3's granules of 576
    // samples, 300 in AAC's frames of 1024 (about as many per second).
    const std::int64_t searchLines = m_codec == Codec::mp3 ? 150 : 300;
    // A sparse track (its median stretch holds under a quarter of the richest one's lines) is
    // searched on four frames too: its richest frame is often a note's attack, which the encoder
    // coded in short blocks or windows, and the frames after it hold the lattice.
    const bool sparse = plan.typicalLines * 4 < most;
    plan.frames = richest.first <= 0 || sparse
                      ? mostSearchFrames
                      : int(std::clamp<std::int64_t>((searchLines + richest.first - 1) / richest.first, 1,
                                                     mostSearchFrames));
    // A sparse track, and one where even four frames of the stretches searched hold under
    // `searchLines` lines, is searched on the next richest stretches too, up to four: in such a
    // track the lattice shows in some stretches and not in others (attacks, pauses).
    constexpr std::size_t mostSearched = 4;
    if (plan.frames == mostSearchFrames) {
        std::int64_t promised = 0;
        for (std::size_t i = 0; i < plan.stretches.size(); ++i)
            promised += firstFrame[i].first * plan.frames;
        for (std::size_t i = plan.stretches.size();
             i < firstFrame.size() && plan.stretches.size() < mostSearched && (sparse || promised < searchLines); ++i) {
            plan.stretches.push_back(firstFrame[i].second);
            promised += firstFrame[i].first * plan.frames;
        }
    }
    return plan;
}

LatticeResult LatticeScan::scan(double loFraction, double hiFraction, int hint)
{
    LatticeResult result;
    const auto kLo = std::size_t(std::max(0.0, loFraction * 2.0 * double(m_grid)));
    const auto kHi = std::min(m_grid, std::size_t(std::max(0.0, hiFraction * 2.0 * double(m_grid))));
    const std::size_t stretchCount = m_stretches.stretchStarts().size();
    if (stretchCount == 0 || m_stretches.filledSegments() < int(stretchCount) / 2 || kHi <= kLo)
        return result;
    // The search runs on the even-numbered stretches, the confirmation on the odd-numbered ones
    // (disjoint data, so the confirmation is not biased towards the offset the search happened
    // to favour).
    std::vector<std::size_t> even, odd;
    for (std::size_t s = 0; s < stretchCount; ++s)
        if (m_stretches.isFilled(s))
            (s % 2 == 0 ? even : odd).push_back(s);
    if (even.empty() || odd.empty())
        return result;
    const SearchPlan plan = planSearch(even, kLo, kHi);
    result = searchAndConfirm(plan, odd, kLo, kHi, hint);
    // A quiet or sparse track (searched on four frames) shows MP3's lattice in some stretches and
    // not in others (attacks, pauses): it is searched again on the odd-numbered stretches and
    // confirmed on the even-numbered ones, and the better of the two counts. (AAC's lattice
    // gained no decode that way, and a genuine band-limited render's rose over its threshold.)
    if (m_codec == Codec::mp3 && plan.frames == mostSearchFrames) {
        const LatticeResult other = searchAndConfirm(planSearch(odd, kLo, kHi), even, kLo, kHi, hint);
        if (other.contrast > result.contrast)
            result = other;
    }
    return result;
}

LatticeResult LatticeScan::searchAndConfirm(const SearchPlan &plan, const std::vector<std::size_t> &confirmOn,
                                            std::size_t kLo, std::size_t kHi, int hint)
{
    LatticeResult result;
    // The two best offsets of the search are confirmed: a codec's grid stands far out of the
    // others where it shows at all.
    constexpr std::size_t kept = 2;
    std::vector<std::pair<double, std::size_t>> coarse(m_grid);
    // The search counts the bands up to 11 kHz (AAC's, on two stretches, up to 5.5 kHz), where a
    // track's lines stand highest over the rounding noise (the confirmation counts them all).
    // MP3's looks at mid and side too (lame codes most frames so).
    const std::size_t searchHi =
        std::min(kHi, std::size_t((m_codec == Codec::aac ? 0.125 : 0.25) * 2.0 * double(m_grid)));
    const Pairs searchPairs = m_codec == Codec::mp3 ? Pairs::either : Pairs::leftRight;
    // MP3's short blocks are searched too, where an encoder coded most granules so (a track of
    // attacks): their windows lie every 192 samples, so the offsets below 192 stand for all.
    // The long blocks' best offsets and the short blocks' best one are confirmed.
    std::vector<std::pair<double, std::size_t>> coarseShort;
    const std::size_t shortPeriod = HybridFilterbank::granule / HybridFilterbank::shortWindows;
    // Each offset is ranked by its lines on the lattice beyond chance, and also by those in the
    // frames that show any: at the encoder's grid some frames of a stretch show none (attacks,
    // start blocks), and summed with the others they can sink it below offsets where nothing
    // shows; on other tracks the frames that show some by chance lift a wrong offset. MP3's
    // best of each ranking is confirmed (AAC's second ranking found no decode more).
    const bool rankShowing = m_codec == Codec::mp3;
    std::vector<std::pair<double, std::size_t>> showing(rankShowing ? m_grid : 0), showingShort;
    // Phase by phase: the MP3 bank's offsets of one phase share their band samples.
    for (std::size_t phase = 0; phase < 32; ++phase)
        for (std::size_t o = phase; o < m_grid; o += 32) {
            LatticeTally shown;
            coarse[o] = {beyondChance(measure(o, plan.stretches, plan.frames, kLo, searchHi, searchPairs,
                                              Blocks::longOnly, rankShowing ? &shown : nullptr)),
                         o};
            if (rankShowing)
                showing[o] = {beyondChance(shown), o};
            if (m_codec == Codec::mp3 && o < shortPeriod) {
                LatticeTally shownShort;
                coarseShort.emplace_back(beyondChance(measure(o, plan.stretches, plan.frames, kLo, searchHi, searchPairs,
                                                              Blocks::shortOnly, &shownShort)),
                                         o);
                showingShort.emplace_back(beyondChance(shownShort), o);
            }
        }
    std::partial_sort(coarse.begin(), coarse.begin() + kept, coarse.end(), std::greater<>());
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < kept; ++i)
        candidates.push_back(coarse[i].second);
    auto consider = [&](std::size_t o) {
        if (o < m_grid && std::find(candidates.begin(), candidates.end(), o) == candidates.end())
            candidates.push_back(o);
    };
    if (!coarseShort.empty())
        consider(std::max_element(coarseShort.begin(), coarseShort.end())->second);
    for (const auto *ranking : {&showing, &showingShort})
        if (const auto shown = std::max_element(ranking->begin(), ranking->end());
            shown != ranking->end() && shown->first > 0)
            consider(shown->second);
    if (hint >= 0)
        consider(std::size_t(hint));
    // A loud, full track holds many lines in every stretch: the confirmation then reads as many
    // of the stretches `confirmOn` as it takes to test some `confirmLines` lines (judged by the
    // median search stretch's first frame; at least a third of them, spread over the track). A
    // quiet, sparse or mostly quiet track's confirmation reads them all; an MP3 track's, where
    // even all of them at `framesPerStretch` granules promise fewer than `confirmLines` lines,
    // reads every granule that fits in each (a quiet decode's lattice then stands out of chance
    // more often; AAC's four frames are all that fit at most offsets). MP3's aims at fewer lines
    // (1500 found as many decodes as 2000, and pays for the candidates of its second ranking);
    // AAC's at 2000 (at 1500 a quiet AAC 256 kbps decode's lattice came out lower).
    const std::int64_t confirmLines = m_codec == Codec::mp3 ? 1500 : 2000;
    const std::int64_t perStretch = std::max<std::int64_t>(plan.typicalLines, 0) * framesPerStretch;
    const int confirmFrames = m_codec == Codec::mp3 && perStretch * std::int64_t(confirmOn.size()) < confirmLines
                                  ? mostGranules
                                  : framesPerStretch;
    const std::size_t confirmCount =
        perStretch <= 0 ? confirmOn.size()
                        : std::size_t(std::clamp<std::int64_t>((confirmLines + perStretch - 1) / perStretch,
                                                               std::int64_t(confirmOn.size() + 2) / 3, std::int64_t(confirmOn.size())));
    std::vector<std::size_t> confirmStretches;
    for (std::size_t i = 0; i < confirmCount; ++i)
        confirmStretches.push_back(confirmOn[i * confirmOn.size() / confirmCount]);
    auto confirm = [&](std::size_t o) {
        return measure(o % m_grid, confirmStretches, confirmFrames, kLo, kHi, Pairs::either, Blocks::either);
    };
    double bestScore = -1e300;
    LatticeTally best;
    for (std::size_t o : candidates) {
        const LatticeTally t = confirm(o);
        const double score = beyondChance(t);
        if (score > bestScore) {
            bestScore = score;
            best = t;
            result.offset = int(o);
        }
    }
    result.tested = best.tested;
    result.bestShare = best.share();
    if (best.tested < minTested)
        return result;
    const auto o = std::size_t(result.offset);
    double reference = std::max(confirm(o + 1).share(), confirm(o + m_grid - 1).share());
    // The far offsets: four, their upper median.
    constexpr std::size_t farCount = 4;
    std::vector<double> far;
    for (std::size_t i = 0; i < farCount; ++i)
        far.push_back(confirm(o + m_grid / 8 + i * (3 * m_grid / 4) / farCount).share());
    std::nth_element(far.begin(), far.begin() + std::ptrdiff_t(farCount / 2), far.end());
    reference = std::max(reference, far[farCount / 2]);
    result.referenceShare = reference;
    result.contrast = lowerBound(result.bestShare, double(best.tested)) - reference;
    return result;
}

} // namespace km::analyzer
