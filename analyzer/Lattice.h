#pragma once
// The quantisation lattice of a decode's non-zero coefficients. AAC's decoder builds each line
// of a scale-factor band as x = sign(q) |q|^(4/3) 2^(step/4), with one step per band and frame,
// so at the encoder's frame grid |x|^(3/4) of the band's lines are whole multiples of one
// spacing. Genuine audio's coefficients keep no such lattice at any offset, and one sample off
// the codec's grid a decode's does not either. Unlike the zeroed lines the grid scans count,
// the lattice is there when the encoder had bits to spare: lines quantised to 1, 2, 3 still lie
// on it.
//
// MP3's decoder does the same with its own steps, so the lines of a granule, analysed with the
// decoders' own window at the encoder's grid, lie on its lattice too: a long block's 576, or
// where the encoder switched to short blocks (at attacks), the three short windows' 192 each.
//
// The scan reads both channels of GridScan's stretches (so an offset means the same grid
// position as there), searches the offsets on some of them and measures the best against the
// offsets beside it and far from it on the others.
#include "GridScan.h"
#include "HybridFilterbank.h"
#include "Transforms.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace km::analyzer {

// What one measurement found: among the lines tested against their band's lattice, how many
// lay on it.
struct LatticeTally
{
    std::int64_t onLattice = 0, tested = 0;
    double share() const { return tested > 0 ? double(onLattice) / double(tested) : 0.0; }
    LatticeTally &operator+=(const LatticeTally &o)
    {
        onLattice += o.onLattice;
        tested += o.tested;
        return *this;
    }
};

// Tests the lines of one band (`count` coefficients, rounding noise `noiseStd` each) against
// the lattice set by its quietest line counted, taken as |q| = 1 or 2. A line is counted when
// it stands at least 6 noise deviations high, and tested when the rounding noise leaves the
// lattice resolvable at its place.
LatticeTally latticeOfBand(const float *coefficients, std::size_t count, double noiseStd);

struct LatticeResult
{
    double bestShare = 0;      // share of tested lines on the lattice at the best offset
    double referenceShare = 0; // the larger of: the share one sample either side, the upper median far away
    double contrast = 0;       // a cautious lower bound of bestShare less referenceShare
    int offset = -1;
    std::int64_t tested = 0;   // lines tested at the best offset
};

class LatticeScan
{
public:
    // AAC: the lines of a 2048-sample MDCT with the KBD window, every 1024 samples. MP3: the 576
    // lines of a granule from the hybrid filterbank (the decoders' own window), every 576
    // samples; its decoder builds each line as AAC's does, with one step per scale-factor band.
    enum class Codec { aac, mp3 };
    static constexpr int framesPerStretch = GridScan::framesPerSegment;
    static constexpr std::size_t stretchLength = GridScan::segmentLength;

    // `stretches`: the frame-grid scan whose stretches are measured, once the track has been
    // offered to it (it must outlive this scan); `sampleStd`: the rounding noise of one sample;
    // `sampleRate`: which scale-factor bands an MP3 encoder used (32, 44.1 or 48 kHz).
    LatticeScan(const GridScan &stretches, int channels, double sampleStd, Codec codec = Codec::aac,
                int sampleRate = 44100);

    // Searches every offset of the codec's grid (AAC: its long window; MP3: its long blocks) and
    // measures the best, counting the bands that lie wholly between the two frequencies
    // (fractions of the sample rate). `hint`: an offset found by another scan, also confirmed
    // (-1: none).
    LatticeResult scan(double loFraction, double hiFraction, int hint);

private:
    // Which coefficients a stereo band is tested in: left and right only, or also mid and side,
    // taking the pair whose lines lie on a lattice more often (an encoder codes each band as
    // one pair or the other).
    enum class Pairs { leftRight, either };
    // Which blocks an MP3 granule is read as: long, three short ones, or either (taking the
    // kind whose lines lie on a lattice more often beyond chance).
    enum class Blocks { longOnly, shortOnly, either };
    // The lattice measured on `frames` frames at `offset` of each of the stretches given (all
    // filled), in the bands that lie wholly within lines [kLo, kHi) (an MP3 short window's
    // within [kLo / 3, kHi / 3)), each MP3 granule read as `blocks` says. `showing`, where
    // given, also receives the tally of the frames whose lines lie on the lattice beyond chance
    // (the search's: a frame the encoder coded otherwise than the reading assumes, such as an
    // attack's short blocks or windows, or a start block, shows none at the true offset either,
    // and summed with the others it weighs against it).
    LatticeTally measure(std::size_t offset, const std::vector<std::size_t> &stretches, int frames, std::size_t kLo,
                         std::size_t kHi, Pairs pairs, Blocks blocks = Blocks::longOnly, LatticeTally *showing = nullptr);
    // The lines of channel `c` of frame `frame` at `offset` of a stretch into m_x[c]; false
    // when the frame does not fit in the stretch. `frames`: how many frames the measurement
    // reads from this offset (the MP3 bank computes the band samples they need at once).
    bool frameLines(std::size_t stretch, int c, std::size_t offset, int frame, int frames, std::size_t kLo,
                    std::size_t kHi, Blocks blocks);

    // The most frames a search reads of each stretch (a quiet, dark or sparse track's).
    static constexpr int mostSearchFrames = 4;
    // The most MP3 granules that fit in a stretch, with the bank's 512 taps before them (at the
    // grid's first offsets; at its last ones one fewer fits).
    static constexpr int mostGranules = int(((stretchLength - HybridFilterbank::taps) / 32 - 36) / 18) + 1;
    // Where the search reads: which of the stretches given, how many frames of each, and the
    // lines the median one holds in its first frame (which also sets how much the
    // confirmation reads).
    struct SearchPlan
    {
        std::vector<std::size_t> stretches;
        int frames = 1;
        std::int64_t typicalLines = 0;
    };
    SearchPlan planSearch(const std::vector<std::size_t> &searchable, std::size_t kLo, std::size_t kHi);
    // Whether the first four granules of a stretch hold an attack: a third of a granule whose
    // first difference carries over 8 times the energy of the third before it (and of the
    // rounding noise): a rough stand-in for the attack detection of an encoder.
    bool attackAtStart(std::size_t stretch) const;
    // The search as planned, and the confirmation of its best offsets (and `hint`) on the
    // stretches `confirmOn`.
    LatticeResult searchAndConfirm(const SearchPlan &plan, const std::vector<std::size_t> &confirmOn, std::size_t kLo,
                                   std::size_t kHi, int hint);

    const GridScan &m_stretches;
    int m_channels;
    double m_sampleStd;
    Codec m_codec;
    std::size_t m_grid;
    std::span<const std::uint16_t> m_edges; // scale-factor band edges, from 0 to m_grid
    std::span<const std::uint16_t> m_shortEdges; // MP3's short blocks' edges, from 0 to 192
    std::optional<Mdct> m_mdct; // AAC only
    HybridFilterbank m_hybrid;
    // The MP3 bank's band samples of each channel at one phase of one stretch, kept while the
    // measurements stay there, and each stretch's channels newest sample first.
    struct BandCache
    {
        std::size_t stretch = ~std::size_t(0), phase = 0, steps = 0, lastBand = 0;
        std::vector<float> samples;
    };
    BandCache m_bands[2];
    std::vector<std::vector<float>> m_reversed[2];
    std::vector<float> m_x[4]; // left, right, mid, side coefficients of one frame
    std::vector<float> m_y[4], m_var[4]; // their lines' |x|^(3/4) and its noise variance
    std::vector<float> m_s[4], m_sy[4], m_svar[4]; // the same for MP3's short blocks
};

} // namespace km::analyzer
