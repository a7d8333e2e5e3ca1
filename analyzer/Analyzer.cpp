#include "Analyzer.h"

#include "AnalysisError.h"
#include "BandTracking.h"
#include "GranuleHoles.h"
#include "GridScan.h"
#include "Lattice.h"
#include "ResampledGrid.h"
#include "SpectrumStats.h"
#include "Transforms.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace km::analyzer {

namespace {

constexpr std::size_t stftLength = 4096, stftHop = 2048;
constexpr std::int64_t readFrames = 16384;

// A window onto the mid and side signals from absolute sample `base` on; consumers take
// frames from it and it forgets what no consumer needs any more.
struct SignalWindow
{
    std::int64_t base = 0;
    std::vector<float> mid, side;

    std::int64_t end() const { return base + std::int64_t(mid.size()); }
    void append(const float *interleaved, std::int64_t frames, int channels)
    {
        const std::size_t at = mid.size();
        mid.resize(at + std::size_t(frames));
        side.resize(at + std::size_t(frames), 0.0f);
        float *m = mid.data() + at, *s = side.data() + at;
        if (channels == 2) {
            for (std::int64_t i = 0; i < frames; ++i) {
                m[i] = 0.5f * (interleaved[2 * i] + interleaved[2 * i + 1]);
                s[i] = 0.5f * (interleaved[2 * i] - interleaved[2 * i + 1]);
            }
        } else {
            std::copy(interleaved, interleaved + frames, m);
        }
    }
    void forgetBefore(std::int64_t position)
    {
        const auto n = std::size_t(std::clamp<std::int64_t>(position - base, 0, std::int64_t(mid.size())));
        mid.erase(mid.begin(), mid.begin() + std::ptrdiff_t(n));
        side.erase(side.begin(), side.begin() + std::ptrdiff_t(n));
        base += std::int64_t(n);
    }
};

double average(const std::vector<double> &v, std::ptrdiff_t lo, std::ptrdiff_t hi)
{
    lo = std::clamp<std::ptrdiff_t>(lo, 0, std::ptrdiff_t(v.size()));
    hi = std::clamp<std::ptrdiff_t>(hi, lo, std::ptrdiff_t(v.size()));
    if (hi == lo)
        return 0;
    return std::accumulate(v.begin() + lo, v.begin() + hi, 0.0) / double(hi - lo);
}

std::vector<double> smooth(const std::vector<double> &v, int radius)
{
    std::vector<double> out(v.size());
    for (std::ptrdiff_t k = 0; k < std::ptrdiff_t(v.size()); ++k)
        out[std::size_t(k)] = average(v, k - radius, k + radius + 1);
    return out;
}

// Adds the block's sum of squares and its count of samples at full scale. Four sums run side by
// side: a single one would wait for each addition before starting the next.
void addLevels(const std::vector<float> &block, float clipLevel, double &sumSquares, std::int64_t &fullScale)
{
    double sums[4] = {};
    std::int32_t clipped[4] = {};
    std::size_t i = 0;
    for (; i + 4 <= block.size(); i += 4)
        for (std::size_t j = 0; j < 4; ++j) {
            const float v = block[i + j];
            sums[j] += double(v) * v;
            clipped[j] += std::fabs(v) >= clipLevel;
        }
    for (; i < block.size(); ++i) {
        sums[0] += double(block[i]) * block[i];
        clipped[0] += std::fabs(block[i]) >= clipLevel;
    }
    sumSquares += (sums[0] + sums[1]) + (sums[2] + sums[3]);
    fullScale += clipped[0] + clipped[1] + clipped[2] + clipped[3];
}

// Vorbis's long-block window of 2N samples: sin(pi/2 sin^2(pi (n + 1/2) / 2N)), a power-sine
// that meets the Princen-Bradley condition.
std::vector<float> vorbisWindow(std::size_t twoN)
{
    std::vector<float> w(twoN);
    for (std::size_t n = 0; n < twoN; ++n) {
        const double s = std::sin(std::numbers::pi * (double(n) + 0.5) / double(twoN));
        w[n] = float(std::sin(std::numbers::pi / 2 * s * s));
    }
    return w;
}

struct Extractor
{
    const AudioFormat &fmt;
    double binHz;
    SpectrumStats midStats, sideStats;
    GranuleHoles midHoles, sideHoles;
    BandTracking tracking;

    std::ptrdiff_t bin(double hz) const { return std::ptrdiff_t(std::lround(hz / binHz)); }

    Features finish(GridScan &grid, ResampledGrid &grid32, LatticeScan &lattice, LatticeScan &mp3Lattice,
                    double sumSquares, std::int64_t samples)
    {
        Features f;
        f.durationSeconds = double(fmt.frames) / fmt.sampleRate;
        f.rmsDbfs = samples > 0 && sumSquares > 0 ? 10 * std::log10(sumSquares / double(samples)) : -200;
        const double nyquist = fmt.sampleRate / 2.0;
        const double top = std::min(21900.0, nyquist - 150);

        const std::vector<double> raw = midStats.meanDb();
        const std::vector<double> mid = smooth(raw, 2);
        const std::vector<double> side = smooth(sideStats.meanDb(), 2);
        const std::vector<double> median = midStats.percentileDb(0.5);

        f.cutoffHz = 0;
        for (std::ptrdiff_t k = bin(top); k > 0; --k)
            if (mid[std::size_t(k)] > 10) {
                f.cutoffHz = double(k) * binHz;
                break;
            }

        const std::ptrdiff_t span = 25, gap = 6;
        std::ptrdiff_t wall = bin(top);
        double best = -1e9;
        // Encoders put their wall at 20.5 kHz at most; above 21 kHz many genuine sources roll
        // off steeply on their own (converter filters), which says nothing.
        for (std::ptrdiff_t k = bin(12000); k <= bin(std::min(21000.0, top - 300)); ++k) {
            const double drop = average(mid, k - span, k - gap) - average(mid, k + gap, k + span);
            if (drop > best) {
                best = drop;
                wall = k;
            }
        }
        f.wallHz = double(wall) * binHz;
        f.wallDb = best;
        f.wallNarrowDb = 0;
        for (std::ptrdiff_t k = wall - 10; k <= wall + 10; ++k)
            f.wallNarrowDb = std::max(f.wallNarrowDb, average(raw, k - 3, k - 1) - average(raw, k + 1, k + 3));
        f.wallMedianDb = average(median, wall - span, wall - gap) - average(median, wall + gap, wall + span);
        f.aboveDb = average(mid, std::min(wall + bin(300), bin(top) - 20), bin(top));
        f.belowDb = average(mid, wall - bin(1500), wall - bin(300));
        f.topTracking = tracking.correlation(f.wallHz - 2000, f.wallHz - 250, f.wallHz + 300, top);
        f.highTracking = tracking.correlation(16000, 19500, 20500, 21500);

        // Band powers relative to each other need linear means, not dB means.
        auto bandPower = [&](double lo, double hi) {
            double s = 0;
            for (std::ptrdiff_t k = bin(lo); k < bin(hi); ++k)
                s += std::pow(10.0, raw[std::size_t(k)] / 10);
            return s / double(std::max<std::ptrdiff_t>(1, bin(hi) - bin(lo)));
        };
        f.hfDb = 10 * std::log10((bandPower(15000, std::min(20000.0, top)) + 1e-12) / (bandPower(2000, 8000) + 1e-12));

        if (fmt.channels == 2) {
            auto rel = [&](double lo, double hi) {
                double s = 0;
                for (std::ptrdiff_t k = bin(lo); k < bin(hi); ++k)
                    s += side[std::size_t(k)] - mid[std::size_t(k)];
                return s / double(std::max<std::ptrdiff_t>(1, bin(hi) - bin(lo)));
            };
            f.sideTiltDb = rel(std::max(11000.0, f.wallHz - 2500), f.wallHz - 300) - rel(4000, 10000);
        }

        // The top bands below the wall, from 16 kHz up (lower when the wall is low).
        const double upper = std::min(f.wallHz, std::max(f.cutoffHz, 12000.0)) - 250;
        const double lower = std::max(GranuleHoles::firstBandHz, std::min(16000.0, upper - 2000));
        auto holes = [&](const GranuleHoles &h, double &share, double &mix, double &switched) {
            double below = 0, above = 0, sw = 0;
            int n = 0;
            for (std::size_t b = 0; b < h.bands(); ++b) {
                if (h.bandLowHz(b) < lower || h.bandLowHz(b) + GranuleHoles::bandWidthHz > upper)
                    continue;
                below += h.shareBelow(b, GranuleHoles::holeDb);
                above += h.shareAbove(b, GranuleHoles::fullDb);
                sw += h.switchedShare(b);
                ++n;
            }
            share = n ? below / n : 0;
            mix = n ? 4 * (below / n) * (above / n) : 0;
            switched = n ? sw / n : 0;
        };
        holes(midHoles, f.holeShare, f.holeMix, f.switchedShare);
        double sideMix = 0;
        if (fmt.channels == 2)
            holes(sideHoles, f.sideHoleShare, sideMix, f.sideSwitchedShare);
        f.loudGranules = double(midHoles.loudBlocks());

        const double sr = fmt.sampleRate;
        const double gridTop = (std::min(f.wallHz, std::max(f.cutoffHz, 8000.0)) - 300) / sr;
        // From 5 kHz up: lower down, tonal music has deep valleys of its own, and software
        // synthesisers that work in blocks of 64 samples leave a faint mark on every grid that
        // is a multiple of 64.
        const double gridLow = 5000 / sr;
        std::vector<std::pair<double, std::size_t>> ranking;
        const GridResult kbd = grid.scan(1024, kbdWindow(2048, 4), gridLow, gridTop, &ranking);
        f.gridAacKbd = kbd.contrast;
        f.gridAacKbdSharpness = kbd.sharpness;
        f.gridAacKbdSharpnessZ = kbd.sharpnessSignificance;
        f.gridAacKbdLines = double(kbd.candidates);
        // The lattice is a trace of the codec alone at any frequency (a synthesiser's blocks or a
        // tone's valleys do not put lines on one), and lower down the lines stand furthest over
        // the rounding noise: from 1 kHz up.
        const double latticeLow = 1000 / sr;
        const LatticeResult aac = lattice.scan(latticeLow, gridTop, kbd.offset);
        f.latticeAac = aac.contrast;
        f.latticeAacLines = double(aac.tested);
        const GridResult vorbis = grid.scan(1024, vorbisWindow(2048), gridLow, gridTop, &ranking);
        f.gridVorbis = vorbis.contrast;
        f.gridVorbisSharpness = vorbis.sharpness;
        f.gridVorbisSharpnessZ = vorbis.sharpnessSignificance;
        const GridResult mp3 = grid.scanHybrid(gridLow, gridTop, 0.005);
        f.gridMp3 = mp3.contrast;
        f.gridMp3Z = mp3.significance;
        f.gridMp3Lines = double(mp3.candidates);
        // The lines an MP3 encoder kept, where it zeroed none: from 1 kHz up, like AAC's.
        const LatticeResult mp3Steps = mp3Lattice.scan(latticeLow, gridTop, mp3.offset);
        f.latticeMp3 = mp3Steps.contrast;
        f.latticeMp3Lines = double(mp3Steps.tested);
        // A decode made at 32 kHz has nothing above 16 kHz: only then is its grid looked for.
        if (f.wallHz < 16200) {
            const double top32k = std::min(f.wallHz, 15800.0) - 300;
            const GridResult mp3At32k = grid32.scanHybrid(5000, top32k, 0.005);
            f.gridMp3At32k = mp3At32k.contrast;
            f.gridMp3At32kZ = mp3At32k.significance;
            // Its lattice, on the converted stretches: their rounding noise is the 44.1 kHz
            // rounding's, filtered, added to the 32 kHz decode's own.
            LatticeScan at32k(grid32.stretches(), fmt.channels, fmt.lsb / std::sqrt(12.0) * ResampledGrid::noiseGrowth,
                              LatticeScan::Codec::mp3, ResampledGrid::targetRate);
            const double rate32k = ResampledGrid::targetRate;
            const LatticeResult steps32 = at32k.scan(1000 / rate32k, top32k / rate32k, mp3At32k.offset);
            f.latticeMp3At32k = steps32.contrast;
            f.latticeMp3At32kLines = double(steps32.tested);
        }
        return f;
    }
};


// Reads a file whose rate the measurements are not made for to its end, so that a broken file
// is still reported as broken; the features stay empty and the decision's gate says why.
Analysis readThrough(AudioReader &reader, const ProgressSink &progress)
{
    Analysis result;
    result.format = reader.format();
    std::vector<float> block;
    std::int64_t position = 0;
    while (const std::int64_t got = reader.read(block, readFrames)) {
        position += got;
        if (progress && result.format.frames > 0)
            progress(int(std::min<std::int64_t>(100, position * 100 / result.format.frames)));
    }
    if (position < result.format.frames)
        throw AnalysisError("the file is truncated", "the audio data ends before the header says");
    result.format.frames = position;
    result.features.durationSeconds = double(position) / std::max(1, result.format.sampleRate);
    return result;
}

} // namespace

bool rateIsAnalysed(int sampleRate)
{
    return sampleRate == 44100 || sampleRate == 48000;
}

Analysis analyzeFile(const std::string &path, const ProgressSink &progress)
{
    AudioReader reader(path);
    if (!rateIsAnalysed(reader.format().sampleRate))
        return readThrough(reader, progress);
    Analysis result;
    result.format = reader.format();
    const AudioFormat &fmt = result.format;

    // Rounding noise of one stored sample, and of mid and side, which halve two of them.
    const double sampleVar = fmt.lsb * fmt.lsb / 12.0;
    const double msVar = fmt.channels == 2 ? sampleVar / 2 : sampleVar;
    PowerSpectrum stft(stftLength, blackmanHarris(stftLength));
    const double stftFloor = msVar * stft.noiseGain();
    Extractor ex{fmt, double(fmt.sampleRate) / double(stftLength),
                 SpectrumStats(stft.bins(), stftFloor), SpectrumStats(stft.bins(), stftFloor, false),
                 GranuleHoles(fmt.sampleRate, msVar), GranuleHoles(fmt.sampleRate, msVar),
                 BandTracking(stft.bins(), double(fmt.sampleRate) / double(stftLength), stftFloor)};
    // Each stretch of the frame-grid scans is the fullest of four places in its part of the track.
    GridScan grid(fmt.frames, std::sqrt(msVar), 4);
    ResampledGrid grid32(fmt.frames, fmt.sampleRate, std::sqrt(msVar));
    LatticeScan lattice(grid, fmt.channels, std::sqrt(sampleVar));
    LatticeScan mp3Lattice(grid, fmt.channels, std::sqrt(sampleVar), LatticeScan::Codec::mp3, fmt.sampleRate);

    SignalWindow win;
    std::int64_t stftNext = 0;
    std::int64_t holeNext[GranuleHoles::phases];
    for (int ph = 0; ph < GranuleHoles::phases; ++ph)
        holeNext[ph] = std::int64_t(GranuleHoles::blockLength) * ph / GranuleHoles::phases;
    std::vector<float> block, power(stft.bins());
    double sumSquares = 0;
    std::int64_t position = 0, fullScale = 0;
    int lastPercent = -1;
    const bool stereo = fmt.channels == 2;
    const float clipLevel = float(1.0 - fmt.lsb);

    while (true) {
        const std::int64_t got = reader.read(block, readFrames);
        if (got == 0)
            break;
        addLevels(block, clipLevel, sumSquares, fullScale);
        grid.offer(position, block.data(), got, fmt.channels);
        grid32.offer(position, block.data(), got, fmt.channels);
        win.append(block.data(), got, fmt.channels);
        position += got;

        for (; stftNext + std::int64_t(stftLength) <= win.end(); stftNext += stftHop) {
            const auto at = std::size_t(stftNext - win.base);
            stft.compute(win.mid.data() + at, power.data());
            ex.midStats.add(power.data());
            ex.tracking.add(power.data());
            if (stereo) {
                stft.compute(win.side.data() + at, power.data());
                ex.sideStats.add(power.data());
            }
        }
        for (int ph = 0; ph < GranuleHoles::phases; ++ph)
            for (auto &next = holeNext[ph]; next + std::int64_t(GranuleHoles::blockLength) <= win.end();
                 next += GranuleHoles::blockLength) {
                const auto at = std::size_t(next - win.base);
                if (stereo)
                    GranuleHoles::add(ph, ex.midHoles, win.mid.data() + at, ex.sideHoles, win.side.data() + at);
                else
                    ex.midHoles.add(ph, win.mid.data() + at);
            }
        win.forgetBefore(std::min(stftNext, *std::min_element(std::begin(holeNext), std::end(holeNext))));

        const int percent = fmt.frames > 0 ? int(std::min<std::int64_t>(100, position * 100 / fmt.frames)) : 100;
        if (progress && percent != lastPercent) {
            progress(percent);
            lastPercent = percent;
        }
    }
    if (position < fmt.frames)
        throw AnalysisError("the file is truncated", "the audio data ends before the header says");
    result.format.frames = position;
    result.features = ex.finish(grid, grid32, lattice, mp3Lattice, sumSquares, position * fmt.channels);
    result.features.clippedShare = position > 0 ? double(fullScale) / double(position * fmt.channels) : 0;
    return result;
}

} // namespace km::analyzer
