/*
 * Turns each block into a power spectrum and then into levels in dB over the noise floor, one for
 * the 2-11 kHz reference and one per 500 Hz band above it. The reference decides whether a block
 * is loud enough to count. Phase 0 alone fills the histograms behind shareBelow() and
 * shareAbove(), while every phase keeps a three-block history for switchedShare(), so the blocks
 * of a phase must arrive in order.
 */
#include "GranuleHoles.h"

#include "SpectrumStats.h"

#include <algorithm>
#include <cmath>

namespace km::analyzer {

GranuleHoles::GranuleHoles(int sampleRate, double floorVariance)
    : m_fft(blockLength, hann(blockLength)), m_binHz(double(sampleRate) / double(blockLength)),
      m_power(m_fft.bins())
{
    m_floorBinDb = fastDb(float(floorVariance * m_fft.noiseGain()));
    m_refLo = std::size_t(std::lround(2000 / m_binHz));
    m_refHi = std::size_t(std::lround(firstBandHz / m_binHz));
    const double nyquist = sampleRate / 2.0;
    // At 44100 Hz a bin is 76.56 Hz wide and the last band starts at 21000 Hz, which gives 21
    // bands. Neighbours round their shared edge alike, so no bin falls in two bands.
    for (double lo = firstBandHz; lo + bandWidthHz <= nyquist - 100; lo += bandWidthHz) {
        m_bandLo.push_back(std::size_t(std::lround(lo / m_binHz)));
        m_bandHi.push_back(std::size_t(std::lround((lo + bandWidthHz) / m_binHz)));
    }
    m_hist.assign(m_bandLo.size() * histBins, 0);
    m_means.assign(m_bandLo.size() + 1, 0.0f);
    m_levels.assign(m_means.size(), 0.0f);
    for (PhaseState &ps : m_phase) {
        ps.older.assign(m_bandLo.size(), 0);
        ps.middle.assign(m_bandLo.size(), 0);
        ps.newest.assign(m_bandLo.size(), 0);
        ps.switched.assign(m_bandLo.size(), 0);
    }
}

void GranuleHoles::spectrum(const float *block)
{
    // Only the bins from the reference band up are looked at.
    m_fft.compute(block, m_power.data(), m_refLo, m_bandHi.empty() ? m_refHi : std::max(m_refHi, m_bandHi.back()));
}

void GranuleHoles::add(int phase, const float *block)
{
    spectrum(block);
    float ref = 0;
    for (std::size_t k = m_refLo; k < m_refHi; ++k)
        ref += m_power[k];
    addLevels(phase, ref);
}

void GranuleHoles::add(int phase, GranuleHoles &a, const float *blockA, GranuleHoles &b, const float *blockB)
{
    // Signals with different bin ranges cannot share the loop below. a and b must also be distinct
    // objects, since each keeps its spectrum in its own m_power.
    if (a.m_refLo != b.m_refLo || a.m_refHi != b.m_refHi) {
        a.add(phase, blockA);
        b.add(phase, blockB);
        return;
    }
    a.spectrum(blockA);
    b.spectrum(blockB);
    // The two sums side by side, each in its own order: each addition waits for the last of its
    // own sum only.
    float refA = 0, refB = 0;
    for (std::size_t k = a.m_refLo; k < a.m_refHi; ++k) {
        refA += a.m_power[k];
        refB += b.m_power[k];
    }
    a.addLevels(phase, refA);
    b.addLevels(phase, refB);
}

void GranuleHoles::addLevels(int phase, float ref)
{
    m_means[0] = ref / float(m_refHi - m_refLo);
    for (std::size_t b = 0; b < m_bandLo.size(); ++b) {
        float s = 0;
        for (std::size_t k = m_bandLo[b]; k < m_bandHi[b]; ++k)
            s += m_power[k];
        m_means[b + 1] = s / float(m_bandHi[b] - m_bandLo[b]);
    }
    fastDb(m_means.data(), m_levels.data(), m_means.size());
    // Below 40 dB over the floor under 11 kHz there is too little to say anything about the top.
    const bool loud = m_levels[0] - m_floorBinDb >= 40;
    PhaseState &ps = m_phase[phase];
    for (std::size_t b = 0; b < m_bandLo.size(); ++b) {
        // The fraction is dropped, so 6.9 dB still counts as a hole at holeDb, while 19.9 dB is
        // not yet full.
        const int idx = std::clamp(int(m_levels[b + 1] - m_floorBinDb), 0, histBins - 1);
        ps.newest[b] = std::uint8_t(idx);
        if (loud && phase == 0)
            ++m_hist[b * histBins + std::size_t(idx)];
    }
    if (loud && phase == 0)
        ++m_loud;
    // A block is judged one call late, once its successor is known: levels 30, 4, 12 count as
    // switched, 15, 4, 12 do not.
    if (ps.blocks >= 2 && ps.middleLoud) {
        ++ps.loud;
        for (std::size_t b = 0; b < m_bandLo.size(); ++b)
            if (ps.middle[b] <= holeDb && (ps.older[b] >= fullDb || ps.newest[b] >= fullDb))
                ++ps.switched[b];
    }
    // The order matters: middle moves to older, then newest to middle, and the spare buffer left
    // in newest is overwritten by the next block.
    std::swap(ps.older, ps.middle);
    std::swap(ps.middle, ps.newest);
    ps.middleLoud = loud;
    ++ps.blocks;
}

double GranuleHoles::switchedShare(std::size_t b) const
{
    double best = 0;
    for (const PhaseState &ps : m_phase)
        if (ps.loud > 0 && b < bands())
            best = std::max(best, double(ps.switched[b]) / double(ps.loud));
    return best;
}

double GranuleHoles::shareBelow(std::size_t b, int db) const
{
    if (m_loud == 0 || b >= bands())
        return 0;
    std::int64_t n = 0;
    for (int i = 0; i <= std::min(db, histBins - 1); ++i)
        n += m_hist[b * histBins + std::size_t(i)];
    return double(n) / double(m_loud);
}

double GranuleHoles::shareAbove(std::size_t b, int db) const
{
    if (m_loud == 0 || b >= bands())
        return 0;
    std::int64_t n = 0;
    for (int i = std::max(db, 0); i < histBins; ++i)
        n += m_hist[b * histBins + std::size_t(i)];
    return double(n) / double(m_loud);
}

} // namespace km::analyzer
