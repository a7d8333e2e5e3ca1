#pragma once
// Short-time look at the top octave in blocks of one MP3 granule (576 samples): how often a
// high band falls to the noise floor while the band below is loud, and how often it does so
// between two blocks where it is well above the floor. MP3 encoders drop their top
// scale-factor band in whole granules; genuine audio does not switch its top octave off and
// on. Blocks run at four phases a quarter granule apart, so one of them sits near the
// encoder's grid.
#include "Transforms.h"

#include <cstdint>
#include <vector>

namespace km::analyzer {

class GranuleHoles
{
public:
    static constexpr std::size_t blockLength = 576;
    static constexpr double bandWidthHz = 500, firstBandHz = 11000;
    static constexpr int histBins = 100; // 1 dB steps above the floor, 0..99
    static constexpr int phases = 4;
    static constexpr int holeDb = 6, fullDb = 20;

    GranuleHoles(int sampleRate, double floorVariance);

    // One block of blockLength samples at phase `phase` (0..phases-1); each phase's blocks
    // follow each other without gap.
    void add(int phase, const float *block);
    // The same for a block of each of two signals (mid and side) at once: the same results as
    // a.add(phase, blockA) and b.add(phase, blockB), with less waiting.
    static void add(int phase, GranuleHoles &a, const float *blockA, GranuleHoles &b, const float *blockB);

    std::int64_t loudBlocks() const { return m_loud; }
    std::size_t bands() const { return m_bandLo.size(); }
    double bandLowHz(std::size_t b) const { return firstBandHz + double(b) * bandWidthHz; }
    // Among loud blocks: the share whose band b lies within `db` of the floor.
    double shareBelow(std::size_t b, int db) const;
    // Among loud blocks: the share whose band b lies at least `db` above the floor.
    double shareAbove(std::size_t b, int db) const;
    // Among loud blocks: the share whose band b sits at the floor while a neighbouring block
    // of the same phase has it full; the phase where this is most common counts.
    double switchedShare(std::size_t b) const;

private:
    void spectrum(const float *block);              // into m_power
    void addLevels(int phase, float referenceSum); // the rest of add(), from the sum over the reference band

    PowerSpectrum m_fft;
    double m_binHz;
    float m_floorBinDb;
    std::size_t m_refLo, m_refHi;
    std::vector<std::size_t> m_bandLo, m_bandHi;
    std::vector<std::uint32_t> m_hist;
    std::vector<float> m_power;
    std::vector<float> m_means, m_levels; // the reference band, then each top band: mean power, dB
    std::int64_t m_loud = 0;

    // Band levels (dB over the floor) of the last blocks of one phase: the block before last,
    // the last one, and the one being added.
    struct PhaseState
    {
        std::vector<std::uint8_t> older, middle, newest;
        int blocks = 0;
        bool middleLoud = false;
        std::int64_t loud = 0;
        std::vector<std::uint32_t> switched;
    };
    PhaseState m_phase[phases];
};

} // namespace km::analyzer
