#pragma once
// Frame-grid analysis. A lossy decoder builds its output from MDCT frames on a fixed grid
// (1024 samples for AAC; MP3's hybrid filterbank works in granules of 576). Analysed with the
// same transform at the same grid offset, a decode shows many coefficients at (nearly) zero
// among loud neighbours; one sample off the grid, and on genuine audio at any offset, they are
// rare. The scan keeps short stretches of the track (each the fullest of a few places of its
// part of the track, the places fixed from the frame count before streaming, each starting on a
// multiple of both grids), searches every offset on a few of them, and confirms the best ones
// against distant offsets on the others.
#include "HybridFilterbank.h"
#include "Transforms.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace km::analyzer {

struct GridResult
{
    double bestShare = 0;      // share of near-zero coefficients at the best offset
    double referenceShare = 0; // the same, median over offsets away from the best
    double contrast = 0;       // log10 of their ratio (0 when there was too little to test)
    // log10 of the best share against the larger share one sample either side of it (0 when
    // there was too little to test; MDCT scans only): a codec's zeroed lines appear on its own
    // grid and not one sample off it, while the near-zero lines of sustained genuine tones drift
    // slowly with the offset
    double sharpness = 0;
    // How many standard deviations the best offset's zero count stands above what the offsets
    // far from it give (`contrast`), and above the larger of its two neighbours (`sharpness`).
    // A ratio of shares that rests on a handful of lines can be large by chance (dither alone
    // moves it on a quiet track); these say whether the counts behind it could be chance. The
    // spread is the larger of a binomial one and the spread of the far offsets' own shares.
    double significance = 0;
    double sharpnessSignificance = 0;
    int offset = -1;
    std::int64_t candidates = 0;
};

class ZeroCounter;

// One stretch of a scan, taken from whichever of a few places of the track, read whole, holds
// the most content over the rounding noise (GridScan::content of its mid signal). The places
// are fixed beforehand and each is read as the track streams past, so the file is still read
// once.
class FullestPlace
{
public:
    struct Place
    {
        std::int64_t start, length; // in frames of the track
    };
    static constexpr std::size_t none = ~std::size_t(0);

    // `keepMid`: whether a stereo track's mid signal is kept besides its channels (a mono
    // track's one channel is its mid signal); `noiseStd`: the rounding noise of the mid signal.
    FullestPlace(std::vector<Place> places, bool keepMid, double noiseStd);

    // Offers frames [start, start + count) of the track (interleaved, `channels` wide).
    void offer(std::int64_t start, const float *interleaved, std::int64_t count, int channels);

    const std::vector<Place> &places() const { return m_places; }
    // The place kept so far (`none` until one has been read whole), and its samples: the mid
    // signal (empty for a stereo track kept without it) and channel `c` (0 left, 1 right; a
    // mono track's one channel is its mid signal).
    std::size_t kept() const { return m_kept; }
    int channels() const { return m_stereo ? 2 : 1; }
    const std::vector<float> &mid() const { return m_keptMid; }
    const std::vector<float> &channel(int c) const { return !m_stereo ? m_keptMid : c == 0 ? m_keptLeft : m_keptRight; }
    // Frees the samples kept, once they have been used.
    void release();

private:
    std::vector<Place> m_places;
    bool m_keepMid;
    double m_noiseStd;
    // The place being read and its samples (until the last place has been read).
    std::size_t m_reading = none, m_filled = 0;
    std::vector<float> m_mid, m_left, m_right;
    std::size_t m_kept = none;
    bool m_stereo = false;
    double m_keptContent = -1;
    std::vector<float> m_keptMid, m_keptLeft, m_keptRight;
};

class GridScan
{
public:
    static constexpr int segments = 24, framesPerSegment = 4;
    static constexpr std::size_t maxGrid = 1024;
    static constexpr std::size_t segmentLength = maxGrid * (framesPerSegment + 2);

    // `noiseStd`: standard deviation of the rounding noise of the scanned signal.
    // `choices`: how many places of its part of the track each stretch may be taken from (as
    // many as fit, at most this many); it keeps the one with the most content over the rounding
    // noise, so that a sparse or quiet track's scans read its notes rather than its pauses.
    GridScan(std::int64_t totalFrames, double noiseStd, int choices = 1);

    // Offers frames [start, start + count) of the track (interleaved, `channels` wide); the
    // scan copies what falls inside its stretches.
    void offer(std::int64_t start, const float *interleaved, std::int64_t count, int channels);

    // Runs the search on grid `n` with `window`, counting coefficients between the two
    // frequencies (given as fractions of the sample rate).
    // `ranking`: where given empty, receives every offset's share of the search; where given
    // filled (by a scan of the same grid), the search is skipped and its best offsets confirmed.
    GridResult scan(std::size_t n, const std::vector<float> &window, double loFraction, double hiFraction,
                    std::vector<std::pair<double, std::size_t>> *ranking = nullptr);

    // The same search on MP3's hybrid filterbank grid (576 lines a granule); `relative` is the
    // share of the neighbours' level below which a line counts as zeroed, since the filterbank
    // is close to the encoder's but not the same.
    GridResult scanHybrid(double loFraction, double hiFraction, double relative);

    // How much a stretch holds over the rounding noise (`noiseStd`): the log of its first
    // difference's level over the noise's, summed over its granules (a stretch full of notes
    // beats one loud attack; the difference weighs the upper bands, where most lines are).
    static double content(const std::vector<float> &mid, double noiseStd);

    int filledSegments() const;
    // The places stretch `s` may be taken from.
    const std::vector<FullestPlace::Place> &places(std::size_t s) const { return m_stretches[s].places(); }
    // Where each stretch starts, in frames of the track (once the track has been offered).
    const std::vector<std::int64_t> &stretchStarts() const { return m_starts; }
    // Whether a stretch was read whole (a track shorter than its header says leaves some unread).
    bool isFilled(std::size_t stretch) const { return m_stretches[stretch].kept() != FullestPlace::none; }
    // Channel `c` (0 left, 1 right) of a stretch, for the scans that look at the channels
    // themselves; a mono track's one channel is its mid signal.
    const std::vector<float> &channel(std::size_t stretch, int c) const { return m_stretches[stretch].channel(c); }

private:
    // Which stretches a measurement uses: every `stride`-th from `first`, at most `count`. The
    // search and the confirmation use disjoint stretches, so the confirmation is not biased
    // towards the offset the search happened to favour.
    struct Stretches
    {
        int first, stride, count;
    };
    static constexpr Stretches searchStretches{0, 2, 4}, confirmStretches{1, 2, segments / 2};

    double zeroShare(Mdct &mdct, ZeroCounter &counter, std::size_t offset, Stretches which, int framesEach,
                     std::int64_t *candidates);

    // Confirms the best offsets of a coarse search and sets them against offsets far from the
    // best. `share(offset, candidates)` measures one offset on the confirmation stretches.
    // `sharpness`: also measure the offsets beside the best (GridResult::sharpness).
    GridResult confirm(std::vector<std::pair<double, std::size_t>> coarse,
                       const std::function<double(std::size_t, std::int64_t *)> &share, bool sharpness = false);
    // `phaseByPhase`: the caller takes all offsets of one phase before the next phase.
    double hybridShare(ZeroCounter &counter, std::size_t offset, Stretches which, int granulesEach,
                       std::size_t firstBand, std::size_t lastBand, bool phaseByPhase, std::int64_t *candidates);

    // The mid signal of a stretch read whole.
    const std::vector<float> &mid(std::size_t stretch) const { return m_stretches[stretch].mid(); }

    double m_noiseStd;
    std::vector<std::int64_t> m_starts;
    std::vector<FullestPlace> m_stretches;
    HybridFilterbank m_hybrid;
    std::vector<std::vector<std::vector<float>>> m_bandCache; // [stretch][phase] band samples
    std::vector<std::array<int, 32>> m_bandPhase;             // the phase each of those holds, or -1
    std::vector<std::vector<float>> m_reversed;               // each stretch, newest sample first
};

} // namespace km::analyzer
