#include "SpectrumStats.h"

#include "Simd.h"

#include <algorithm>
#include <cmath>

namespace km::analyzer {

void fastDb(const float *x, float *out, std::size_t n)
{
    using simd::f4;
    using simd::i4;
    std::size_t i = 0;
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
    for (std::size_t k = 0; k < m_bins; ++k)
        m_sum[k] += power[k];
    if (!m_percentiles)
        return;
    const std::size_t bands = m_bandMean.size();
    for (std::size_t b = 0; b < bands; ++b) {
        float s = 0;
        const std::size_t end = std::min(m_bins, (b + 1) * bandBins);
        for (std::size_t k = b * bandBins; k < end; ++k)
            s += power[k];
        m_bandMean[b] = s / float(end - b * bandBins);
    }
    fastDb(m_bandMean.data(), m_bandDb.data(), bands);
    for (std::size_t b = 0; b < bands; ++b) {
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
        out[k] = mean > 0 ? 10 * std::log10(mean / m_floor) : double(histLowDb);
    }
    return out;
}

std::vector<double> SpectrumStats::percentileDb(double q) const
{
    std::vector<double> out(m_bins, double(histLowDb));
    if (m_frames == 0 || !m_percentiles)
        return out;
    const auto target = std::int64_t(std::ceil(q * double(m_frames)));
    const std::size_t bands = (m_bins + bandBins - 1) / bandBins;
    for (std::size_t b = 0; b < bands; ++b) {
        std::int64_t acc = 0;
        int idx = 0;
        for (; idx < histBins; ++idx) {
            acc += m_hist[b * histBins + std::size_t(idx)];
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
