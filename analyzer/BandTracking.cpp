/*
 * Keeps running sums of band levels and of their products, so that the correlation between two
 * groups of bands can be worked out later without storing frames. The constructor fixes the bin
 * edges, add() turns each sufficiently loud spectrum into band levels and accumulates them, and
 * correlation() derives covariances from the sums.
 */
#include "BandTracking.h"

#include "SpectrumStats.h"

#include <algorithm>
#include <cmath>

namespace km::analyzer {

namespace {
// A frame counts when 2-10 kHz lies this far over the floor (per bin, on average).
constexpr double activeDb = 20;
} // namespace

BandTracking::BandTracking(std::size_t bins, double binHz, double floorPower)
    : m_bins(bins), m_binHz(binHz), m_floor(floorPower), m_active(floorPower * std::pow(10.0, activeDb / 10))
{
    const double nyquist = binHz * double(bins - 1);
    // Whole bands only: a Nyquist of 22050 Hz gives 24 bands, ending at 22 kHz. At 10 kHz or less
    // there are none, and add() does nothing.
    m_bands = nyquist > firstHz ? std::size_t((nyquist - firstHz) / bandHz) : 0;
    m_sum.assign(m_bands, 0.0);
    m_cross.assign(m_bands * m_bands, 0.0);
    m_level.assign(m_bands, 0.0);
    m_ratio.assign(m_bands, 0.0f);
    m_db.assign(m_bands, 0.0f);
    auto bin = [&](double hz) { return std::min(m_bins, std::size_t(std::lround(hz / m_binHz))); };
    m_refLo = bin(2000);
    m_refHi = bin(10000);
    for (std::size_t b = 0; b <= m_bands; ++b)
        m_edges.push_back(bin(firstHz + bandHz * double(b)));
}

void BandTracking::add(const float *power)
{
    if (m_bands == 0)
        return;
    double ref = 0;
    for (std::size_t k = m_refLo; k < m_refHi; ++k)
        ref += power[k];
    ref /= double(m_refHi - m_refLo);
    // The threshold is 100 times the floor power (20 dB). Written as a negation, the test also
    // drops a frame whose level is NaN.
    if (!(ref > m_active))
        return;
    ++m_frames;
    for (std::size_t b = 0; b < m_bands; ++b) {
        const std::size_t lo = m_edges[b], hi = m_edges[b + 1];
        float s = 0;
        for (std::size_t k = lo; k < hi; ++k)
            s += power[k];
        s /= float(std::max<std::size_t>(1, hi - lo));
        m_ratio[b] = s / float(m_floor);
    }
    fastDb(m_ratio.data(), m_db.data(), m_bands);
    for (std::size_t b = 0; b < m_bands; ++b)
        m_level[b] = std::max(0.0, double(m_db[b]));
    for (std::size_t i = 0; i < m_bands; ++i) {
        m_sum[i] += m_level[i];
        // The products are symmetric, so only the upper triangle is filled; cov() orders its
        // indices to match.
        for (std::size_t j = i; j < m_bands; ++j)
            m_cross[i * m_bands + j] += m_level[i] * m_level[j];
    }
}

double BandTracking::correlation(double lo1, double hi1, double lo2, double hi2) const
{
    // Too few frames give 0, the same answer as no correlation; this also keeps the divisions by
    // the frame count defined.
    if (m_frames < 20)
        return 0;
    auto bandsIn = [&](double lo, double hi) {
        std::vector<std::size_t> out;
        // The small slack keeps a band whose edge equals the limit despite rounding: 16000 to
        // 19500 Hz selects bands 12 to 18.
        for (std::size_t b = 0; b < m_bands; ++b)
            if (firstHz + bandHz * double(b) >= lo - 1e-6 && firstHz + bandHz * double(b + 1) <= hi + 1e-6)
                out.push_back(b);
        return out;
    };
    const std::vector<std::size_t> a = bandsIn(lo1, hi1), b = bandsIn(lo2, hi2);
    if (a.empty() || b.empty())
        return 0;
    const double n = double(m_frames);
    auto cov = [&](std::size_t i, std::size_t j) {
        const std::size_t lo = std::min(i, j), hi = std::max(i, j);
        return m_cross[lo * m_bands + hi] / n - (m_sum[i] / n) * (m_sum[j] / n);
    };
    // Covariances of the groups' mean levels.
    auto groupCov = [&](const std::vector<std::size_t> &x, const std::vector<std::size_t> &y) {
        double s = 0;
        for (std::size_t i : x)
            for (std::size_t j : y)
                s += cov(i, j);
        // The covariance of two means is the mean of the covariances over every pair of members.
        return s / double(x.size() * y.size());
    };
    const double vab = groupCov(a, b), va = groupCov(a, a), vb = groupCov(b, b);
    // A level that hardly moves (under 0.1 dB rms) is rounding noise, not music.
    if (va < 0.01 || vb < 0.01)
        return 0;
    return vab / std::sqrt(va * vb);
}

} // namespace km::analyzer
