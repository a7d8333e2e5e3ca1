#pragma once
// Long-term spectrum of one signal (mid or side): the mean power of every STFT bin and, per
// band of a few bins, a histogram of frame levels for percentiles. Memory is fixed, whatever
// the length of the track.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace km::analyzer {

class SpectrumStats
{
public:
    // `bins`: bins per frame; `floorPower`: the power of the file's rounding noise in one bin,
    // so that levels read as decibels above the noise floor.
    // `withPercentiles` false keeps only the means (cheaper; percentileDb then reads the floor).
    SpectrumStats(std::size_t bins, double floorPower, bool withPercentiles = true);

    void add(const float *power);

    std::int64_t frames() const { return m_frames; }
    // Mean power of each bin, in dB above the floor.
    std::vector<double> meanDb() const;
    // The q-quantile (0..1) of the frame level of each band of `bandBins` bins, in dB above the
    // floor; one value per bin (bins of one band share it).
    std::vector<double> percentileDb(double q) const;

    static constexpr std::size_t bandBins = 4;
    static constexpr int histLowDb = -20, histBins = 180;

private:
    std::size_t m_bins;
    double m_floor;
    bool m_percentiles;
    std::int64_t m_frames = 0;
    float m_floorDb;
    std::vector<double> m_sum;
    std::vector<float> m_bandMean, m_bandDb;
    std::vector<std::uint32_t> m_hist; // band-major: histBins counts per band
};

// 10*log10(x) accurate to a few hundredths of a dB, without a library call per bin.
inline float fastDb(float x)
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

// fastDb of n values, four at a time; each result is the same as fastDb's.
void fastDb(const float *x, float *out, std::size_t n);

} // namespace km::analyzer
