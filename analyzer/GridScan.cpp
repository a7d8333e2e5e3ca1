#include "GridScan.h"

#include <algorithm>
#include <cmath>

namespace km::analyzer {

namespace {
// A coefficient counts when the coefficients around it are at least this loud (in noise
// standard deviations), and is near zero when it is below `zeroLimit` of them.
constexpr double neighbourLimit = 8.0, zeroLimit = 1.5;
constexpr std::size_t neighbourhood = 8;
} // namespace

GridScan::GridScan(std::int64_t totalFrames, double noiseStd) : m_noiseStd(noiseStd)
{
    // Stretches spread evenly, clear of the first and last second (fades, encoder priming).
    const std::int64_t margin = 44100;
    const std::int64_t usable = totalFrames - 2 * margin - std::int64_t(segmentLength);
    if (usable <= 0)
        return;
    // Every stretch starts on a multiple of both grids (576 and 1024 divide 9216), so one
    // offset means the same grid position in all of them.
    constexpr std::int64_t commonGrid = 9216;
    for (int s = 0; s < segments; ++s)
        m_starts.push_back((margin + usable * (2 * s + 1) / (2 * segments)) / commonGrid * commonGrid);
    m_data.assign(m_starts.size(), std::vector<float>(segmentLength, 0.0f));
    m_filled.assign(m_starts.size(), 0);
}

void GridScan::offer(std::int64_t start, const float *interleaved, std::int64_t count, int channels)
{
    for (std::size_t s = 0; s < m_starts.size(); ++s) {
        const std::int64_t a = std::max(start, m_starts[s]);
        const std::int64_t b = std::min(start + count, m_starts[s] + std::int64_t(segmentLength));
        for (std::int64_t i = a; i < b; ++i) {
            const float *f = interleaved + (i - start) * channels;
            m_data[s][std::size_t(i - m_starts[s])] = channels == 2 ? 0.5f * (f[0] + f[1]) : f[0];
        }
        if (b > a)
            m_filled[s] += std::size_t(b - a);
    }
}

int GridScan::filledSegments() const
{
    return int(std::count(m_filled.begin(), m_filled.end(), segmentLength));
}

double GridScan::zeroShare(Mdct &mdct, std::size_t offset, Stretches which, int framesEach, std::size_t kLo,
                           std::size_t kHi, std::int64_t *candidates)
{
    const std::size_t n = mdct.size();
    std::int64_t cand = 0, zeros = 0;
    int used = 0;
    for (auto s = std::size_t(which.first); s < m_data.size() && used < which.count; s += std::size_t(which.stride)) {
        if (m_filled[s] != segmentLength)
            continue;
        ++used;
        for (int f = 0; f < framesEach; ++f) {
            const std::size_t at = offset + std::size_t(f) * n;
            if (at + 2 * n > segmentLength)
                break;
            mdct.compute(m_data[s].data() + at, m_coef.data());
            countZeros(m_coef.data(), n, kLo, kHi, 0.0, cand, zeros);
        }
    }
    if (candidates)
        *candidates = cand;
    return cand > 0 ? double(zeros) / double(cand) : 0.0;
}

void GridScan::countZeros(const float *coef, std::size_t n, std::size_t kLo, std::size_t kHi, double relative,
                          std::int64_t &candidates, std::int64_t &zeros)
{
    const auto loud2 = float(neighbourLimit * neighbourLimit * m_noiseStd * m_noiseStd * double(2 * neighbourhood));
    const auto zero2 = float(zeroLimit * zeroLimit * m_noiseStd * m_noiseStd);
    const auto rel2 = float(relative * relative / double(2 * neighbourhood));
    // Energy of the window k-8 .. k+8, slid along.
    float window = 0;
    for (std::size_t k = kLo - neighbourhood; k < std::min(n, kLo + neighbourhood + 1); ++k)
        window += coef[k] * coef[k];
    for (std::size_t k = kLo; k < kHi; ++k) {
        const float c2 = coef[k] * coef[k];
        const float around = window - c2;
        if (around >= loud2) {
            ++candidates;
            if (c2 < zero2 || c2 < rel2 * around)
                ++zeros;
        }
        window -= coef[k - neighbourhood] * coef[k - neighbourhood];
        if (k + neighbourhood + 1 < n)
            window += coef[k + neighbourhood + 1] * coef[k + neighbourhood + 1];
    }
}

double GridScan::hybridShare(std::size_t offset, Stretches which, int granulesEach, std::size_t kLo,
                             std::size_t kHi, double relative, std::int64_t *candidates)
{
    const std::size_t phase = offset % 32, step0 = offset / 32;
    std::int64_t cand = 0, zeros = 0;
    std::vector<float> lines(HybridFilterbank::granule);
    int used = 0;
    for (auto s = std::size_t(which.first); s < m_data.size() && used < which.count; s += std::size_t(which.stride)) {
        if (m_filled[s] != segmentLength)
            continue;
        ++used;
        // The coarse search revisits each phase of its few stretches many times: keep those.
        std::vector<float> &bandSamples = m_bandCache[s][phase];
        if (bandSamples.empty()) {
            if (m_reversed[s].empty())
                m_reversed[s].assign(m_data[s].rbegin(), m_data[s].rend());
            const std::size_t steps = (segmentLength - HybridFilterbank::taps - phase) / 32;
            m_hybrid.polyphase(m_reversed[s], HybridFilterbank::taps - 1 + phase, steps, bandSamples);
        }
        const std::size_t steps = bandSamples.size() / HybridFilterbank::bands;
        for (int g = 0; g < granulesEach; ++g) {
            const std::size_t t = step0 + 18 * std::size_t(g);
            if (t + 36 > steps)
                break;
            m_hybrid.granuleLines(bandSamples, t, lines.data(), kLo / HybridFilterbank::lines,
                                  kHi / HybridFilterbank::lines + 1);
            countZeros(lines.data(), lines.size(), kLo, kHi, relative, cand, zeros);
        }
    }
    if (candidates)
        *candidates = cand;
    return cand > 0 ? double(zeros) / double(cand) : 0.0;
}

GridResult GridScan::confirm(std::vector<std::pair<double, std::size_t>> coarse,
                             const std::function<double(std::size_t, std::int64_t *)> &share)
{
    GridResult result;
    const std::size_t n = coarse.size();
    std::partial_sort(coarse.begin(), coarse.begin() + 4, coarse.end(), std::greater<>());
    double best = -1;
    for (int i = 0; i < 4; ++i) {
        std::int64_t cand = 0;
        const double z = share(coarse[std::size_t(i)].second, &cand);
        if (z > best) {
            best = z;
            result.offset = int(coarse[std::size_t(i)].second);
            result.candidates = cand;
        }
    }
    std::vector<double> reference;
    for (int i = 0; i < 12; ++i)
        reference.push_back(share((std::size_t(result.offset) + n / 8 + std::size_t(i) * (3 * n / 4) / 12) % n, nullptr));
    std::nth_element(reference.begin(), reference.begin() + 6, reference.end());
    result.bestShare = best;
    result.referenceShare = reference[6];
    if (result.candidates >= 500)
        result.contrast = std::log10((result.bestShare + 0.002) / (result.referenceShare + 0.002));
    return result;
}

GridResult GridScan::scanHybrid(double loFraction, double hiFraction, double relative)
{
    if (filledSegments() < segments / 2)
        return {};
    const std::size_t n = HybridFilterbank::granule;
    const auto kLo = std::max(neighbourhood, std::size_t(loFraction * 2.0 * double(n)));
    const auto kHi = std::min(n - neighbourhood, std::size_t(hiFraction * 2.0 * double(n)));
    if (kHi <= kLo + 16)
        return {};
    m_bandCache.assign(m_data.size(), std::vector<std::vector<float>>(32));
    m_reversed.assign(m_data.size(), {});
    // Every offset (32 polyphase phases by 18 granule steps) on a few stretches.
    std::vector<std::pair<double, std::size_t>> coarse(n);
    for (std::size_t o = 0; o < n; ++o)
        coarse[o] = {hybridShare(o, searchStretches, 3, kLo, kHi, relative, nullptr), o};
    const GridResult result = confirm(coarse, [&](std::size_t o, std::int64_t *cand) {
        return hybridShare(o, confirmStretches, 8, kLo, kHi, relative, cand);
    });
    m_bandCache.clear();
    m_reversed.clear();
    return result;
}

GridResult GridScan::scan(std::size_t n, const std::vector<float> &window, double loFraction, double hiFraction)
{
    if (filledSegments() < segments / 2 || n > maxGrid)
        return {};
    Mdct mdct(n, window);
    m_coef.assign(n, 0.0f);
    const auto kLo = std::max(neighbourhood, std::size_t(loFraction * 2.0 * double(n)));
    const auto kHi = std::min(n - neighbourhood, std::size_t(hiFraction * 2.0 * double(n)));
    if (kHi <= kLo + 16)
        return {};
    // Every offset on a few stretches.
    std::vector<std::pair<double, std::size_t>> coarse(n);
    for (std::size_t o = 0; o < n; ++o)
        coarse[o] = {zeroShare(mdct, o, searchStretches, 2, kLo, kHi, nullptr), o};
    return confirm(coarse, [&](std::size_t o, std::int64_t *cand) {
        return zeroShare(mdct, o, confirmStretches, framesPerSegment, kLo, kHi, cand);
    });
}

} // namespace km::analyzer
