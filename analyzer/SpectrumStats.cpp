#include "SpectrumStats.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace km::analyzer {

float fastDb(float x)
{
    if (!(x > 1e-30f))
        return -300.0f;
    auto bits = std::bit_cast<std::uint32_t>(x);
    int exponent = int((bits >> 23) & 0xFF) - 127;
    float m = std::bit_cast<float>((bits & 0x7FFFFFu) | 0x3F800000u); // 1 <= m < 2
    if (m > 1.41421356f) {
        m *= 0.5f;
        ++exponent;
    }
    // ln(m) = 2 atanh(s), s = (m-1)/(m+1), |s| < 0.172: three terms give 1e-6.
    const float s = (m - 1.0f) / (m + 1.0f), s2 = s * s;
    const float lnm = 2.0f * s * (1.0f + s2 * (1.0f / 3.0f + s2 * (1.0f / 5.0f + s2 * (1.0f / 7.0f))));
    return 3.0103f * float(exponent) + 4.3429448f * lnm;
}

SpectrumStats::SpectrumStats(std::size_t bins, double floorPower, bool withPercentiles)
    : m_bins(bins), m_floor(floorPower), m_percentiles(withPercentiles), m_sum(bins, 0.0),
      m_hist(withPercentiles ? ((bins + bandBins - 1) / bandBins) * histBins : 0, 0)
{
}

void SpectrumStats::add(const float *power)
{
    ++m_frames;
    const float floorDb = fastDb(float(m_floor));
    const std::size_t bands = (m_bins + bandBins - 1) / bandBins;
    for (std::size_t k = 0; k < m_bins; ++k)
        m_sum[k] += power[k];
    if (!m_percentiles)
        return;
    for (std::size_t b = 0; b < bands; ++b) {
        float s = 0;
        const std::size_t end = std::min(m_bins, (b + 1) * bandBins);
        for (std::size_t k = b * bandBins; k < end; ++k)
            s += power[k];
        s /= float(end - b * bandBins);
        const int idx = std::clamp(int(fastDb(s) - floorDb) - histLowDb, 0, histBins - 1);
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
