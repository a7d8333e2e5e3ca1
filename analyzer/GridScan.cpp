#include "GridScan.h"

#include "Simd.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace km::analyzer {

namespace {
// A coefficient counts when the coefficients around it are at least this loud (in noise
// standard deviations), and is near zero when it is below `zeroLimit` of them.
constexpr double neighbourLimit = 8.0, zeroLimit = 1.5;
constexpr std::size_t neighbourhood = 8;
} // namespace

GridScan::GridScan(std::int64_t totalFrames, double noiseStd, int choices) : m_noiseStd(noiseStd)
{
    // Stretches spread evenly, clear of the first and last second (fades, encoder priming).
    const std::int64_t margin = 44100;
    const std::int64_t usable = totalFrames - 2 * margin - std::int64_t(segmentLength);
    if (usable <= 0)
        return;
    // Every stretch starts on a multiple of both grids (576 and 1024 divide 9216), so one
    // offset means the same grid position in all of them.
    constexpr std::int64_t commonGrid = 9216;
    // Each stretch's part of the track holds `fit` places that do not overlap.
    const std::int64_t part = usable / segments;
    const int fit = int(std::clamp<std::int64_t>(part / std::int64_t(segmentLength + commonGrid), 1, std::max(choices, 1)));
    for (int s = 0; s < segments; ++s) {
        // One place is the middle of the part, where every stretch lay before it had a choice
        // (the 32 kHz scan's stretches still do).
        std::vector<FullestPlace::Place> places;
        for (int c = 0; c < fit; ++c) {
            const std::int64_t at = fit == 1 ? usable * (2 * s + 1) / (2 * segments)
                                             : part * s + part * (2 * c + 1) / (2 * fit) - std::int64_t(segmentLength) / 2;
            places.push_back({(margin + std::max<std::int64_t>(at, 0)) / commonGrid * commonGrid,
                              std::int64_t(segmentLength)});
        }
        m_starts.push_back(places.front().start);
        m_stretches.emplace_back(std::move(places), true, noiseStd);
    }
}

double GridScan::content(const std::vector<float> &mid, double noiseStd)
{
    const double noise = 2 * noiseStd * noiseStd * double(HybridFilterbank::granule);
    double total = 0;
    for (std::size_t g = 1; g + HybridFilterbank::granule <= mid.size(); g += HybridFilterbank::granule) {
        double e = 0;
        for (std::size_t i = g; i < g + HybridFilterbank::granule; ++i) {
            const double d = double(mid[i]) - double(mid[i - 1]);
            e += d * d;
        }
        total += std::log1p(e / noise);
    }
    return total;
}

FullestPlace::FullestPlace(std::vector<Place> places, bool keepMid, double noiseStd)
    : m_places(std::move(places)), m_keepMid(keepMid), m_noiseStd(noiseStd)
{
}

void FullestPlace::offer(std::int64_t start, const float *interleaved, std::int64_t count, int channels)
{
    for (std::size_t p = 0; p < m_places.size(); ++p) {
        const Place &place = m_places[p];
        const std::int64_t a = std::max(start, place.start), b = std::min(start + count, place.start + place.length);
        if (b <= a)
            continue;
        const auto length = std::size_t(place.length);
        if (m_reading != p) {
            m_reading = p;
            m_filled = 0;
            m_mid.assign(length, 0.0f);
            if (channels == 2) {
                m_left.assign(length, 0.0f);
                m_right.assign(length, 0.0f);
            }
        }
        for (std::int64_t i = a; i < b; ++i) {
            const float *f = interleaved + (i - start) * channels;
            const auto at = std::size_t(i - place.start);
            if (channels == 2) {
                m_mid[at] = 0.5f * (f[0] + f[1]);
                m_left[at] = f[0];
                m_right[at] = f[1];
            } else {
                m_mid[at] = f[0];
            }
        }
        m_filled += std::size_t(b - a);
        if (m_filled != length)
            continue;
        // A whole place: kept where it holds more than the one kept before.
        const double held = m_places.size() > 1 ? GridScan::content(m_mid, m_noiseStd) : 0.0;
        if (held > m_keptContent) {
            m_keptContent = held;
            m_kept = p;
            m_stereo = channels == 2;
            if (!m_stereo || m_keepMid)
                m_keptMid.swap(m_mid);
            if (m_stereo) {
                m_keptLeft.swap(m_left);
                m_keptRight.swap(m_right);
            }
        }
        m_reading = none;
        // The last place read: the spare copy is not needed any more.
        if (p + 1 == m_places.size()) {
            std::vector<float>().swap(m_mid);
            std::vector<float>().swap(m_left);
            std::vector<float>().swap(m_right);
        }
    }
}

void FullestPlace::release()
{
    std::vector<float>().swap(m_keptMid);
    std::vector<float>().swap(m_keptLeft);
    std::vector<float>().swap(m_keptRight);
}

void GridScan::offer(std::int64_t start, const float *interleaved, std::int64_t count, int channels)
{
    m_reversed.clear(); // made again from the new data when a scan needs it
    for (std::size_t s = 0; s < m_stretches.size(); ++s) {
        FullestPlace &stretch = m_stretches[s];
        stretch.offer(start, interleaved, count, channels);
        if (stretch.kept() != FullestPlace::none)
            m_starts[s] = stretch.places()[stretch.kept()].start;
    }
}

int GridScan::filledSegments() const
{
    int filled = 0;
    for (std::size_t s = 0; s < m_stretches.size(); ++s)
        filled += isFilled(s) ? 1 : 0;
    return filled;
}

namespace {
// The sliding count of ZeroCounter::count for L blocks, W lanes at a time (F and I: vectors of W
// floats and of W ints): the energy of the lines k-8 .. k+8 without line k, slid along, and the
// lines that count and are near zero among them. `sq` holds the squares lane by lane, row k for
// line k; counts go to `candidates` and `zeros`, one per lane. Each lane does the same
// operations in the same order whatever W, so the four-lane loop and the eight-lane one built
// for AVX2 give the same counts. Vectors are moved with memcpy, never passed by value, so the
// eight-lane instance is built only where it is inlined, into a function built for AVX2.
template <class F, class I, std::size_t W, std::size_t L, bool Relative>
[[gnu::always_inline]] inline void slideAndCount(const float *sq, std::size_t lo, std::size_t kLo, std::size_t kHi,
                                                 std::size_t n, float loud2f, float zero2f, float rel2f,
                                                 std::int32_t *candidates, std::int32_t *zeros)
{
    static_assert(L % W == 0);
    constexpr std::size_t V = L / W;
    F window[V] = {}, loud2, zero2, rel2, row;
    for (std::size_t j = 0; j < W; ++j) {
        loud2[j] = loud2f;
        zero2[j] = zero2f;
        rel2[j] = rel2f;
    }
    for (std::size_t k = lo; k < std::min(n, kLo + neighbourhood + 1); ++k)
        for (std::size_t v = 0; v < V; ++v) {
            std::memcpy(&row, sq + k * L + W * v, sizeof row);
            window[v] += row;
        }
    I cand[V] = {}, zero[V] = {};
    for (std::size_t k = kLo; k < kHi; ++k) {
        const float *c = sq + k * L, *leaving = sq + (k - neighbourhood) * L, *entering = sq + (k + neighbourhood + 1) * L;
        for (std::size_t v = 0; v < V; ++v) {
            F c2;
            std::memcpy(&c2, c + W * v, sizeof c2);
            const F around = window[v] - c2;
            const I loud = around >= loud2; // all bits set where true
            cand[v] -= loud;
            if constexpr (Relative)
                zero[v] -= loud & ((c2 < zero2) | (c2 < rel2 * around));
            else
                zero[v] -= loud & (c2 < zero2);
            std::memcpy(&row, leaving + W * v, sizeof row);
            window[v] -= row;
            std::memcpy(&row, entering + W * v, sizeof row);
            window[v] += row;
        }
    }
    for (std::size_t l = 0; l < L; ++l) {
        candidates[l] = cand[l / W][l % W];
        zeros[l] = zero[l / W][l % W];
    }
}

template <std::size_t L, bool Relative>
KM_TARGET_AVX2 void slideAndCountAvx2(const float *sq, std::size_t lo, std::size_t kLo, std::size_t kHi,
                                      std::size_t n, float loud2, float zero2, float rel2,
                                      std::int32_t *candidates, std::int32_t *zeros)
{
    slideAndCount<simd::f8, simd::i8, 8, L, Relative>(sq, lo, kLo, kHi, n, loud2, zero2, rel2, candidates, zeros);
}
} // namespace

// Counts near-zero coefficients among loud neighbours, several blocks at a time. Each block's
// neighbourhood sum slides along in a lane of its own, in exactly the order a count of one block
// at a time takes, so the counts are the same; the lanes only let the processor run the sums
// side by side instead of waiting on one chain of dependent additions.
class ZeroCounter
{
public:
    static constexpr std::size_t capacity = 16;

    // Blocks of n coefficients, counted from line kLo to kHi; `relative` as for scanHybrid (0:
    // only the rounding noise decides).
    ZeroCounter(std::size_t n, std::size_t kLo, std::size_t kHi, double noiseStd, double relative)
        : m_n(n), m_kLo(kLo), m_kHi(kHi), m_blocks(capacity * n), m_silence(n, 0.0f),
          m_squares((n + 1) * capacity, 0.0f),
          m_loud2(float(neighbourLimit * neighbourLimit * noiseStd * noiseStd * double(2 * neighbourhood))),
          m_zero2(float(zeroLimit * zeroLimit * noiseStd * noiseStd)),
          m_rel2(float(relative * relative / double(2 * neighbourhood)))
    {
    }

    // Room for the next block's coefficients; commit() once they are written.
    float *next() { return m_blocks.data() + m_used * m_n; }
    void commit()
    {
        if (++m_used == capacity)
            flush();
    }
    // The counts of every block committed since the last call.
    void take(std::int64_t &candidates, std::int64_t &zeros)
    {
        flush();
        candidates = m_candidates;
        zeros = m_zeros;
        m_candidates = m_zeros = 0;
    }

private:
    void flush()
    {
        switch ((m_used + 3) / 4) {
        case 0:
            return;
        case 1:
            count<4>();
            break;
        case 2:
            count<8>();
            break;
        case 3:
            count<12>();
            break;
        default:
            count<16>();
            break;
        }
        m_used = 0;
    }

    template <std::size_t L> void count()
    {
        if (m_rel2 > 0)
            count<L, true>();
        else
            count<L, false>(); // a zero share of the neighbours never decides
    }

    template <std::size_t L, bool Relative> void count()
    {
        using simd::f4;
        using simd::i4;
        using simd::load;
        // Squares lane by lane (row k holds line k of every block), four blocks and four lines
        // at a time; lanes beyond the blocks given, and the row past the last line, stay zero
        // and count nothing.
        const std::size_t lo = m_kLo - neighbourhood, hi = std::min(m_n, m_kHi + neighbourhood + 1);
        float *sq = m_squares.data();
        for (std::size_t l0 = 0; l0 < L; l0 += 4) {
            const float *b[4];
            for (std::size_t j = 0; j < 4; ++j)
                b[j] = l0 + j < m_used ? m_blocks.data() + (l0 + j) * m_n : m_silence.data();
            std::size_t k = lo;
            for (; k + 4 <= hi; k += 4) {
                f4 r[4];
                for (std::size_t j = 0; j < 4; ++j) {
                    r[j] = load(b[j] + k);
                    r[j] *= r[j];
                }
                const f4 a = simd::interleaveLow(r[0], r[1]), c = simd::interleaveLow(r[2], r[3]);
                const f4 d = simd::interleaveHigh(r[0], r[1]), e = simd::interleaveHigh(r[2], r[3]);
                simd::store(sq + k * L + l0, __builtin_shufflevector(a, c, 0, 1, 4, 5));
                simd::store(sq + (k + 1) * L + l0, __builtin_shufflevector(a, c, 2, 3, 6, 7));
                simd::store(sq + (k + 2) * L + l0, __builtin_shufflevector(d, e, 0, 1, 4, 5));
                simd::store(sq + (k + 3) * L + l0, __builtin_shufflevector(d, e, 2, 3, 6, 7));
            }
            for (; k < hi; ++k)
                for (std::size_t j = 0; j < 4; ++j)
                    sq[k * L + l0 + j] = b[j][k] * b[j][k];
        }
        for (std::size_t l = 0; l < L; ++l)
            sq[hi * L + l] = 0.0f;
        std::int32_t candidates[L], zeros[L];
        bool counted = false;
        if constexpr (L % 8 == 0)
            if (simd::hasAvx2()) {
                slideAndCountAvx2<L, Relative>(sq, lo, m_kLo, m_kHi, m_n, m_loud2, m_zero2, m_rel2, candidates, zeros);
                counted = true;
            }
        if (!counted)
            slideAndCount<f4, i4, 4, L, Relative>(sq, lo, m_kLo, m_kHi, m_n, m_loud2, m_zero2, m_rel2, candidates,
                                                  zeros);
        for (std::size_t l = 0; l < m_used; ++l) {
            m_candidates += candidates[l];
            m_zeros += zeros[l];
        }
    }

    std::size_t m_n, m_kLo, m_kHi;
    std::vector<float> m_blocks, m_silence, m_squares;
    float m_loud2, m_zero2, m_rel2;
    std::size_t m_used = 0;
    std::int64_t m_candidates = 0, m_zeros = 0;
};

namespace {
double shareOf(ZeroCounter &counter, std::int64_t *candidates)
{
    std::int64_t cand = 0, zeros = 0;
    counter.take(cand, zeros);
    if (candidates)
        *candidates = cand;
    return cand > 0 ? double(zeros) / double(cand) : 0.0;
}
} // namespace

double GridScan::zeroShare(Mdct &mdct, ZeroCounter &counter, std::size_t offset, Stretches which, int framesEach,
                           std::int64_t *candidates)
{
    const std::size_t n = mdct.size();
    int used = 0;
    for (auto s = std::size_t(which.first); s < m_stretches.size() && used < which.count; s += std::size_t(which.stride)) {
        if (!isFilled(s))
            continue;
        ++used;
        for (int f = 0; f < framesEach; ++f) {
            const std::size_t at = offset + std::size_t(f) * n;
            if (at + 2 * n > segmentLength)
                break;
            mdct.compute(mid(s).data() + at, counter.next());
            counter.commit();
        }
    }
    return shareOf(counter, candidates);
}

double GridScan::hybridShare(ZeroCounter &counter, std::size_t offset, Stretches which, int granulesEach,
                             std::size_t firstBand, std::size_t lastBand, bool phaseByPhase,
                             std::int64_t *candidates)
{
    const std::size_t phase = offset % 32, step0 = offset / 32;
    int used = 0;
    for (auto s = std::size_t(which.first); s < m_stretches.size() && used < which.count; s += std::size_t(which.stride)) {
        if (!isFilled(s))
            continue;
        ++used;
        // Offsets of one phase share their band samples: keep them for the scan, one phase per
        // stretch when the caller goes phase by phase. Granules from the 18 steps of a phase on
        // need no band samples past the last granule's end.
        const std::size_t needed =
            std::min(18 * std::size_t(granulesEach) + 36, (segmentLength - HybridFilterbank::taps - phase) / 32);
        // Otherwise the last few phases met are kept, the latest first (the offsets a confirmation
        // measures fall on at most a dozen phases, and the reference offsets on eight).
        const std::size_t slot = 0;
        if (!phaseByPhase) {
            constexpr std::size_t keptPhases = 8;
            std::size_t j = 0;
            while (j + 1 < keptPhases && m_bandPhase[s][j] != int(phase))
                ++j;
            std::rotate(m_bandPhase[s].begin(), m_bandPhase[s].begin() + std::ptrdiff_t(j),
                        m_bandPhase[s].begin() + std::ptrdiff_t(j) + 1);
            std::rotate(m_bandCache[s].begin(), m_bandCache[s].begin() + std::ptrdiff_t(j),
                        m_bandCache[s].begin() + std::ptrdiff_t(j) + 1);
        }
        std::vector<float> &bandSamples = m_bandCache[s][slot];
        if (m_bandPhase[s][slot] != int(phase) || bandSamples.size() < needed * HybridFilterbank::bands) {
            if (m_reversed[s].empty())
                m_reversed[s].assign(mid(s).rbegin(), mid(s).rend());
            m_hybrid.polyphase(m_reversed[s], HybridFilterbank::taps - 1 + phase, needed, bandSamples, firstBand,
                               lastBand);
            m_bandPhase[s][slot] = int(phase);
        }
        const std::size_t steps = bandSamples.size() / HybridFilterbank::bands;
        for (int g = 0; g < granulesEach; ++g) {
            const std::size_t t = step0 + 18 * std::size_t(g);
            if (t + 36 > steps)
                break;
            m_hybrid.granuleLines(bandSamples, t, counter.next(), firstBand, lastBand);
            counter.commit();
        }
    }
    return shareOf(counter, candidates);
}

GridResult GridScan::confirm(std::vector<std::pair<double, std::size_t>> coarse,
                             const std::function<double(std::size_t, std::int64_t *)> &share, bool sharpness)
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
    double mean = 0, squares = 0;
    for (double r : reference)
        mean += r / double(reference.size());
    for (double r : reference)
        squares += (r - mean) * (r - mean);
    const double spread = std::sqrt(squares / double(reference.size() - 1));
    std::nth_element(reference.begin(), reference.begin() + 6, reference.end());
    result.bestShare = best;
    result.referenceShare = reference[6];
    const double cand = double(result.candidates);
    if (result.candidates >= 500) {
        result.contrast = std::log10((result.bestShare + 0.002) / (result.referenceShare + 0.002));
        // In counts of lines: the binomial spread of the reference share over this many lines,
        // or the far offsets' own spread where their counts vary more (lines of one frame are
        // not independent), at least one line.
        const double p = result.referenceShare;
        const double sd = std::max({std::sqrt(cand * p * (1 - p)), spread * cand, 1.0});
        result.significance = (best - p) * cand / sd;
    }
    if (sharpness && result.candidates >= 500) {
        const std::size_t o = std::size_t(result.offset);
        const double side = std::max(share((o + 1) % n, nullptr), share((o + n - 1) % n, nullptr));
        result.sharpness = std::log10((result.bestShare + 0.002) / (side + 0.002));
        // Counts one sample apart share most of their lines, so the spread of their difference
        // is at most that of two independent counts: sqrt(a + b) is the cautious one.
        result.sharpnessSignificance = (best - side) * cand / std::sqrt((best + side) * cand + 1.0);
    }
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
    // The buffers stay allocated from one scan to the next; what they hold is not reused.
    m_bandCache.resize(m_stretches.size(), std::vector<std::vector<float>>(32));
    std::array<int, 32> none;
    none.fill(-1);
    m_bandPhase.assign(m_stretches.size(), none);
    m_reversed.resize(m_stretches.size());
    // Every offset (32 polyphase phases by 18 granule steps) on a few stretches, phase by phase.
    ZeroCounter counter(n, kLo, kHi, m_noiseStd, relative);
    const std::size_t firstBand = kLo / HybridFilterbank::lines, lastBand = kHi / HybridFilterbank::lines + 1;
    std::vector<std::pair<double, std::size_t>> coarse(n);
    for (std::size_t phase = 0; phase < 32; ++phase)
        for (std::size_t o = phase; o < n; o += 32)
            coarse[o] = {hybridShare(counter, o, searchStretches, 3, firstBand, lastBand, true, nullptr), o};
    return confirm(coarse, [&](std::size_t o, std::int64_t *cand) {
        return hybridShare(counter, o, confirmStretches, 8, firstBand, lastBand, false, cand);
    });
}

GridResult GridScan::scan(std::size_t n, const std::vector<float> &window, double loFraction, double hiFraction,
                          std::vector<std::pair<double, std::size_t>> *ranking)
{
    if (filledSegments() < segments / 2 || n > maxGrid)
        return {};
    Mdct mdct(n, window);
    const auto kLo = std::max(neighbourhood, std::size_t(loFraction * 2.0 * double(n)));
    const auto kHi = std::min(n - neighbourhood, std::size_t(hiFraction * 2.0 * double(n)));
    if (kHi <= kLo + 16)
        return {};
    ZeroCounter counter(n, kLo, kHi, m_noiseStd, 0.0);
    // Every offset on a few stretches.
    std::vector<std::pair<double, std::size_t>> coarse;
    if (ranking && ranking->size() == n) {
        coarse = *ranking;
    } else {
        coarse.resize(n);
        for (std::size_t o = 0; o < n; ++o)
            coarse[o] = {zeroShare(mdct, counter, o, searchStretches, 2, nullptr), o};
        if (ranking)
            *ranking = coarse;
    }
    return confirm(coarse, [&](std::size_t o, std::int64_t *cand) {
        return zeroShare(mdct, counter, o, confirmStretches, framesPerSegment, cand);
    }, true);
}

} // namespace km::analyzer
