#pragma once
// Long-term spectrum of one signal (mid or side): the mean power of every STFT bin and, per
// band of a few bins, a histogram of frame levels for percentiles. Memory is fixed, whatever
// the length of the track.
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
    std::vector<double> m_sum;
    std::vector<std::uint32_t> m_hist; // band-major: histBins counts per band
};

// 10*log10(x) accurate to a few hundredths of a dB, without a library call per bin.
float fastDb(float x);

} // namespace km::analyzer
