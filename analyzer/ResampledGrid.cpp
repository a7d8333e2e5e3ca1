#include "ResampledGrid.h"

#include "Transforms.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace km::analyzer {

namespace {
// Passband edge of the conversion filter as a share of the 32 kHz Nyquist frequency: a decode
// made at 32 kHz has nothing above its encoder's lowpass (15-16 kHz) anyway.
constexpr double passShare = 0.97;
constexpr double kaiserBeta = 9.0;
} // namespace

ResampledGrid::ResampledGrid(std::int64_t totalFrames, int sampleRate, double noiseStd)
    : m_scan(sampleRate > 0 ? totalFrames * targetRate / sampleRate : 0, noiseStd * noiseGrowth, choices)
{
    if (sampleRate <= 0)
        return;
    const std::int64_t g = std::gcd<std::int64_t>(targetRate, sampleRate);
    m_up = targetRate / g;
    m_down = sampleRate / g;
    m_sampleRate = sampleRate;
    for (std::size_t i = 0; i < m_scan.stretchStarts().size(); ++i) {
        std::vector<FullestPlace::Place> in;
        std::vector<std::int64_t> outStarts;
        for (const FullestPlace::Place &out : m_scan.places(i)) {
            const std::int64_t inStart = out.start * m_down / m_up - halfTaps;
            const std::int64_t inEnd = (out.start + out.length) * m_down / m_up + halfTaps + 1;
            if (inStart >= 0 && inEnd <= totalFrames) {
                in.push_back({inStart, inEnd - inStart});
                outStarts.push_back(out.start);
            }
        }
        // The places are judged on the file's samples, before conversion; only the one kept is
        // converted.
        if (!in.empty())
            m_stretches.push_back({FullestPlace(std::move(in), false, noiseStd), std::move(outStarts)});
    }
}

// Windowed sinc, cutoff in cycles per input sample, one set of taps per output phase. Made at
// the first conversion: most tracks never need one.
void ResampledGrid::makeKernel()
{
    const double fc = passShare * 0.5 * targetRate / m_sampleRate;
    m_kernel.assign(std::size_t(m_up) * 2 * halfTaps, 0.0f);
    const double norm = besselI0(kaiserBeta);
    for (std::int64_t ph = 0; ph < m_up; ++ph) {
        const double frac = double(ph) / double(m_up); // output sits this far past input tap 0
        double sum = 0;
        float *k = m_kernel.data() + ph * 2 * halfTaps;
        for (int i = 0; i < 2 * halfTaps; ++i) {
            const double x = double(i - halfTaps + 1) - frac; // input tap position minus output time
            const double r = x / double(halfTaps);
            const double w = std::fabs(r) < 1 ? besselI0(kaiserBeta * std::sqrt(1 - r * r)) / norm : 0;
            const double s = x == 0 ? 2 * fc : std::sin(2 * std::numbers::pi * fc * x) / (std::numbers::pi * x);
            k[i] = float(s * w);
            sum += s * w;
        }
        for (int i = 0; i < 2 * halfTaps; ++i)
            k[i] = float(k[i] / sum);
    }
}

void ResampledGrid::convert(const std::vector<float> &in, std::int64_t inStart, std::int64_t outStart,
                            std::vector<float> &out)
{
    if (m_kernel.empty())
        makeKernel();
    // Eight outputs at a time, each summed over its taps in order as one at a time would: the
    // eight running sums are independent, so the processor need not wait on one chain of
    // additions. Taps outside `in` add nothing, as before.
    constexpr std::size_t lanes = 8;
    const auto size = std::int64_t(in.size());
    for (std::size_t j0 = 0; j0 < out.size(); j0 += lanes) {
        const std::size_t count = std::min(lanes, out.size() - j0);
        const float *k[lanes];
        std::int64_t first[lanes];
        int from = 0, to = 2 * halfTaps; // the taps every lane has inside `in`
        for (std::size_t l = 0; l < lanes; ++l) {
            const std::int64_t num = (outStart + std::int64_t(j0 + std::min(l, count - 1))) * m_down;
            k[l] = m_kernel.data() + (num % m_up) * 2 * halfTaps;
            first[l] = num / m_up - halfTaps + 1 - inStart;
            from = std::max<int>(from, int(std::clamp<std::int64_t>(-first[l], 0, 2 * halfTaps)));
            to = std::min<int>(to, int(std::clamp<std::int64_t>(size - first[l], 0, 2 * halfTaps)));
        }
        float acc[lanes] = {};
        if (from < to) {
            // Taps before `from` or from `to` on lie outside `in` for some lane: one at a time.
            for (int i = 0; i < from; ++i)
                for (std::size_t l = 0; l < lanes; ++l)
                    if (first[l] + i >= 0 && first[l] + i < size)
                        acc[l] += k[l][i] * in[std::size_t(first[l] + i)];
            for (int i = from; i < to; ++i)
                for (std::size_t l = 0; l < lanes; ++l)
                    acc[l] += k[l][i] * in[std::size_t(first[l] + i)];
            for (int i = to; i < 2 * halfTaps; ++i)
                for (std::size_t l = 0; l < lanes; ++l)
                    if (first[l] + i >= 0 && first[l] + i < size)
                        acc[l] += k[l][i] * in[std::size_t(first[l] + i)];
        } else {
            for (int i = 0; i < 2 * halfTaps; ++i)
                for (std::size_t l = 0; l < lanes; ++l)
                    if (first[l] + i >= 0 && first[l] + i < size)
                        acc[l] += k[l][i] * in[std::size_t(first[l] + i)];
        }
        for (std::size_t l = 0; l < count; ++l)
            out[j0 + l] = acc[l];
    }
}

void ResampledGrid::offer(std::int64_t start, const float *interleaved, std::int64_t count, int channels)
{
    for (Stretch &s : m_stretches)
        s.in.offer(start, interleaved, count, channels);
}

GridResult ResampledGrid::scanHybrid(double loHz, double hiHz, double relative)
{
    // Converted only now: most tracks never need it.
    std::vector<float> out(GridScan::segmentLength), interleaved;
    for (Stretch &s : m_stretches) {
        const std::size_t kept = s.in.kept();
        if (s.done || kept == FullestPlace::none)
            continue;
        const int channels = s.in.channels();
        interleaved.resize(out.size() * std::size_t(channels));
        for (int c = 0; c < channels; ++c) {
            convert(s.in.channel(c), s.in.places()[kept].start, s.outStarts[kept], out);
            for (std::size_t j = 0; j < out.size(); ++j)
                interleaved[j * std::size_t(channels) + std::size_t(c)] = out[j];
        }
        s.in.release();
        m_scan.offer(s.outStarts[kept], interleaved.data(), std::int64_t(out.size()), channels);
        s.done = true;
    }
    return m_scan.scanHybrid(loHz / targetRate, hiHz / targetRate, relative);
}

} // namespace km::analyzer
