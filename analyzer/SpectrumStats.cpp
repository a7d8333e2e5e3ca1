/*
 * Gathers power spectra frame by frame and reads back, for each bin, a mean or percentile level in
 * dB relative to a floor power. add() sums every bin in double precision and, where percentiles
 * are wanted, turns the means of small bands of bins into dB and counts them in one histogram of 1
 * dB steps per band. meanDb() works from the sums, percentileDb() from the histograms, so the
 * latter gives all bins of a band one value. Both read m_frames, and may be called at any point
 * between frames. The AVX2 and baseline paths must stay in step operation by operation, or results
 * would depend on the processor.
 */
#include "SpectrumStats.h"

#include "Simd.h"

#include <algorithm>
#include <cstring>
#include <cmath>

namespace km::analyzer {

namespace {
// fastDb's steps on eight lanes, built for AVX2; n a multiple of 8.
KM_TARGET_AVX2 void fastDbAvx2(const float *x, float *out, std::size_t n)
{
    using simd::f8;
    using simd::i8;
    for (std::size_t i = 0; i < n; i += 8) {
        const f8 v = simd::load8(x + i);
        const i8 bits = __builtin_bit_cast(i8, v);
        // Splits v into 2^exponent * m with m in [1, 2), straight from the float's bit fields.
        i8 exponent = ((bits >> 23) & 0xFF) - 127;
        f8 m = __builtin_bit_cast(f8, (bits & 0x7FFFFF) | 0x3F800000);
        const i8 high = m > 1.41421356f;
        const f8 half = m * 0.5f;
        m = __builtin_bit_cast(f8, (__builtin_bit_cast(i8, half) & high) | (__builtin_bit_cast(i8, m) & ~high));
        // A true lane of the mask is -1, so subtracting it adds one to the exponent and makes up
        // for the halved m. For v = 6: exponent 2 and m 1.5 become 3 and 0.75.
        exponent -= high;
        const f8 s = (m - 1.0f) / (m + 1.0f), s2 = s * s;
        // The series of ln m in s = (m - 1) / (m + 1). It can stop at s^7 because m now lies
        // between about 0.71 and 1.41, which keeps |s| below 0.172. For v = 6, s = -1/7 and ln m =
        // -0.2877, giving 9.031 - 1.249 = 7.78 dB.
        const f8 lnm = 2.0f * s * (1.0f + s2 * (1.0f / 3.0f + s2 * (1.0f / 5.0f + s2 * (1.0f / 7.0f))));
        const f8 db = 3.0103f * __builtin_convertvector(exponent, f8) + 4.3429448f * lnm;
        // Zero, negative and NaN lanes all fail this comparison and come out as -300 dB, whatever
        // the bit arithmetic made of them.
        const i8 valid = v > 1e-30f;
        simd::store8(out + i, __builtin_bit_cast(f8, (__builtin_bit_cast(i8, db) & valid) |
                                                (__builtin_bit_cast(i8, simd::splat8(-300.0f)) & ~valid)));
    }
}

// SpectrumStats::add's running sums and the means of whole bands of four bins, built for AVX2:
// the same additions in the same order, eight bands side by side. Returns the bands done.
KM_TARGET_AVX2 std::size_t sumsAndBandMeansAvx2(const float *power, std::size_t bins, double *sum, float *bandMean)
{
    using d4 = double __attribute__((vector_size(32)));
    using simd::f4;
    using simd::f8;
    std::size_t k = 0;
    for (; k + 4 <= bins; k += 4) {
        d4 acc;
        std::memcpy(&acc, sum + k, sizeof acc);
        acc += __builtin_convertvector(simd::load(power + k), d4);
        std::memcpy(sum + k, &acc, sizeof acc);
    }
    for (; k < bins; ++k)
        sum[k] += power[k];
    std::size_t b = 0;
    // Takes only whole groups of eight full bands; the caller finishes from the returned index.
    // With 1025 bins it stops at band 256, leaving the last band of a single bin. The loads and
    // shuffles are laid out for bandBins = 4.
    for (; (b + 8) * SpectrumStats::bandBins <= bins; b += 8) {
        // The 4 x 4 transposes of the two halves: tJ holds bin J of bands b, b+2, b+4, b+6 and
        // then of b+1, b+3, b+5, b+7.
        const float *p = power + b * SpectrumStats::bandBins;
        const f8 v0 = simd::load8(p), v1 = simd::load8(p + 8), v2 = simd::load8(p + 16), v3 = simd::load8(p + 24);
        const f8 lo01 = __builtin_shufflevector(v0, v1, 0, 8, 1, 9, 4, 12, 5, 13);
        const f8 hi01 = __builtin_shufflevector(v0, v1, 2, 10, 3, 11, 6, 14, 7, 15);
        const f8 lo23 = __builtin_shufflevector(v2, v3, 0, 8, 1, 9, 4, 12, 5, 13);
        const f8 hi23 = __builtin_shufflevector(v2, v3, 2, 10, 3, 11, 6, 14, 7, 15);
        const f8 t0 = __builtin_shufflevector(lo01, lo23, 0, 1, 8, 9, 4, 5, 12, 13);
        const f8 t1 = __builtin_shufflevector(lo01, lo23, 2, 3, 10, 11, 6, 7, 14, 15);
        const f8 t2 = __builtin_shufflevector(hi01, hi23, 0, 1, 8, 9, 4, 5, 12, 13);
        const f8 t3 = __builtin_shufflevector(hi01, hi23, 2, 3, 10, 11, 6, 7, 14, 15);
        // Starts from zero and adds bins 0 to 3 in turn, as add()'s scalar loop does, so the
        // rounding matches.
        f8 s = {};
        s += t0;
        s += t1;
        s += t2;
        s += t3;
        const f8 mean = s / float(SpectrumStats::bandBins);
        // Puts the means back in band order, from b, b+2, b+4, b+6, b+1, ... to b, b+1, b+2, ...
        simd::store8(bandMean + b, __builtin_shufflevector(mean, mean, 0, 4, 1, 5, 2, 6, 3, 7));
    }
    return b;
}
} // namespace

void fastDb(const float *x, float *out, std::size_t n)
{
    using simd::f4;
    using simd::i4;
    std::size_t i = 0;
    if (simd::hasAvx2()) {
        // The AVX2 loop needs a multiple of 8; the loops below take the rest. For n = 15 that is
        // 8, then 4, then 3 single values.
        i = n / 8 * 8;
        fastDbAvx2(x, out, i);
    }
    for (; i + 4 <= n; i += 4) {
        // fastDb's steps on four lanes; its two branches become selections.
        const f4 v = simd::load(x + i);
        const i4 bits = simd::bitsOf(v);
        i4 exponent = ((bits >> 23) & 0xFF) - 127;
        f4 m = simd::fromBits((bits & 0x7FFFFF) | 0x3F800000);
        const i4 high = m > 1.41421356f; // all bits set where true
        m = simd::select(high, m * 0.5f, m);
        exponent -= high;
        const f4 s = (m - 1.0f) / (m + 1.0f), s2 = s * s;
        const f4 lnm = 2.0f * s * (1.0f + s2 * (1.0f / 3.0f + s2 * (1.0f / 5.0f + s2 * (1.0f / 7.0f))));
        const f4 db = 3.0103f * __builtin_convertvector(exponent, f4) + 4.3429448f * lnm;
        simd::store(out + i, simd::select(v > 1e-30f, db, simd::splat(-300.0f)));
    }
    for (; i < n; ++i)
        out[i] = fastDb(x[i]);
}

SpectrumStats::SpectrumStats(std::size_t bins, double floorPower, bool withPercentiles)
    : m_bins(bins), m_floor(floorPower), m_percentiles(withPercentiles), m_floorDb(fastDb(float(floorPower))),
      m_sum(bins, 0.0), m_bandMean((bins + bandBins - 1) / bandBins), m_bandDb(m_bandMean.size()),
      m_hist(withPercentiles ? m_bandMean.size() * histBins : 0, 0)
{
}

void SpectrumStats::add(const float *power)
{
    ++m_frames;
    const std::size_t bands = m_bandMean.size();
    std::size_t b = 0;
    if (simd::hasAvx2() && m_percentiles) {
        b = sumsAndBandMeansAvx2(power, m_bins, m_sum.data(), m_bandMean.data());
    } else {
        for (std::size_t k = 0; k < m_bins; ++k)
            m_sum[k] += power[k];
        // Without percentiles m_hist is empty, so the code below must not be reached.
        if (!m_percentiles)
            return;
    }
    for (; b < bands; ++b) {
        float s = 0;
        const std::size_t end = std::min(m_bins, (b + 1) * bandBins);
        for (std::size_t k = b * bandBins; k < end; ++k)
            s += power[k];
        // Divides by the bins actually present, since the last band may be short.
        m_bandMean[b] = s / float(end - b * bandBins);
    }
    fastDb(m_bandMean.data(), m_bandDb.data(), bands);
    for (std::size_t b = 0; b < bands; ++b) {
        // A band 42.6 dB above the floor is counted at 42 - histLowDb, and percentileDb() adds
        // histLowDb back. Levels beyond the range land in the end steps, so each band's counts add
        // up to m_frames.
        const int idx = std::clamp(int(m_bandDb[b] - m_floorDb) - histLowDb, 0, histBins - 1);
        ++m_hist[b * histBins + std::size_t(idx)];
    }
}

std::vector<double> SpectrumStats::meanDb() const
{
    std::vector<double> out(m_bins, double(histLowDb));
    if (m_frames == 0)
        return out;
    for (std::size_t k = 0; k < m_bins; ++k) {
        const double mean = m_sum[k] / double(m_frames);
        // Averages power first and converts afterwards, so loud frames dominate. The test keeps
        // log10 away from zero for silent bins.
        out[k] = mean > 0 ? 10 * std::log10(mean / m_floor) : double(histLowDb);
    }
    return out;
}

std::vector<double> SpectrumStats::percentileDb(double q) const
{
    std::vector<double> out(m_bins, double(histLowDb));
    if (m_frames == 0 || !m_percentiles)
        return out;
    // The rank of the wanted frame, counted from the quietest: q = 0.25 of 10 frames gives the
    // third. q should not exceed 1, or the search below runs past the last step.
    const auto target = std::int64_t(std::ceil(q * double(m_frames)));
    const std::size_t bands = (m_bins + bandBins - 1) / bandBins;
    for (std::size_t b = 0; b < bands; ++b) {
        std::int64_t acc = 0;
        int idx = 0;
        for (; idx < histBins; ++idx) {
            acc += m_hist[b * histBins + std::size_t(idx)];
            // At least one frame is required, so q = 0 finds the lowest occupied step instead of
            // stopping at an empty first one.
            if (acc >= std::max<std::int64_t>(1, target))
                break;
        }
        const double db = double(idx + histLowDb);
        for (std::size_t k = b * bandBins; k < std::min(m_bins, (b + 1) * bandBins); ++k)
            out[k] = db;
    }
    return out;
}

} // namespace km::analyzer
