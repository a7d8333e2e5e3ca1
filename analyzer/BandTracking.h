#pragma once
// Whether the top of the spectrum moves with the music. Over the frames of the long-term
// spectrum it gathers the levels of 500 Hz bands from 10 kHz up (dB over the rounding floor,
// never below it) and their cross moments, so that the correlation of any two groups of bands
// can be read at the end with fixed memory. In genuine audio what lies above a wall, however
// far down, rises and falls with what lies below it; above a lossy encoder's lowpass there is
// only the decoder's rounding or dither, which does not.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace km::analyzer {

class BandTracking
{
public:
    static constexpr double firstHz = 10000, bandHz = 500;

    // `binHz`: width of one bin; `floorPower`: the rounding noise's power in one bin.
    BandTracking(std::size_t bins, double binHz, double floorPower);

    // One frame's power spectrum. Frames whose 2-10 kHz level is near the floor are skipped:
    // silence says nothing about whether the top follows the music.
    void add(const float *power);

    std::int64_t frames() const { return m_frames; }
    // Correlation over the frames between the mean level of the bands inside [lo1, hi1) Hz and
    // that of the bands inside [lo2, hi2); 0 when either range holds no band or does not move.
    double correlation(double lo1, double hi1, double lo2, double hi2) const;

private:
    std::size_t m_bins, m_bands;
    double m_binHz, m_floor;
    double m_active;                     // the 2-10 kHz power a frame needs to count
    std::size_t m_refLo = 0, m_refHi = 0; // the 2-10 kHz bins
    std::vector<std::size_t> m_edges;    // first bin of each band, and the end of the last
    std::int64_t m_frames = 0;
    std::vector<double> m_sum, m_cross; // m_cross is bands x bands
    std::vector<double> m_level;
    std::vector<float> m_ratio, m_db;    // each band's mean power over the floor, and in dB
};

} // namespace km::analyzer
