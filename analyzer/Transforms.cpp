#include "Transforms.h"

#include "Simd.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#ifdef KM_FFTW_WISDOM_GENERATOR
namespace {
constexpr char plannerWisdom[] = ""; // the generator plans from scratch
}
#else
#include "FftwWisdom.inc"
#endif

namespace km::analyzer {

namespace {
constexpr double pi = std::numbers::pi;

// Before the first plan of a process: with the wisdom made at build time the planner finds the
// plans it would have made instead of searching for them again.
void loadWisdomOnce()
{
    static const bool loaded = importPlannerWisdom();
    (void)loaded;
}
} // namespace

bool importPlannerWisdom()
{
    return plannerWisdom[0] != '\0' && fftwf_import_wisdom_from_string(plannerWisdom) != 0;
}

double besselI0(double x)
{
    double sum = 1, term = 1;
    for (int k = 1; k < 60; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
        if (term < 1e-17 * sum)
            break;
    }
    return sum;
}

std::vector<float> blackmanHarris(std::size_t n)
{
    std::vector<float> w(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = 2 * pi * double(i) / double(n);
        w[i] = float(0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t));
    }
    return w;
}

std::vector<float> hann(std::size_t n)
{
    std::vector<float> w(n);
    for (std::size_t i = 0; i < n; ++i)
        w[i] = float(0.5 - 0.5 * std::cos(2 * pi * (double(i) + 0.5) / double(n)));
    return w;
}

std::vector<float> sineWindow(std::size_t twoN)
{
    std::vector<float> w(twoN);
    for (std::size_t i = 0; i < twoN; ++i)
        w[i] = float(std::sin(pi * (double(i) + 0.5) / double(twoN)));
    return w;
}

std::vector<float> kbdWindow(std::size_t twoN, double alpha)
{
    const std::size_t n = twoN / 2;
    std::vector<double> kaiser(n + 1);
    for (std::size_t j = 0; j <= n; ++j) {
        const double r = (2.0 * double(j) / double(n)) - 1.0;
        kaiser[j] = besselI0(pi * alpha * std::sqrt(std::max(0.0, 1 - r * r)));
    }
    double total = 0;
    for (double k : kaiser)
        total += k;
    std::vector<float> w(twoN);
    double acc = 0;
    for (std::size_t i = 0; i < n; ++i) {
        acc += kaiser[i];
        w[i] = float(std::sqrt(acc / total));
        w[twoN - 1 - i] = w[i];
    }
    return w;
}

PowerSpectrum::PowerSpectrum(std::size_t n, std::vector<float> window) : m_n(n), m_window(std::move(window))
{
    if (m_window.size() != n)
        throw std::invalid_argument("window length differs from the transform length");
    for (float v : m_window)
        m_noiseGain += double(v) * v;
    m_in = fftwf_alloc_real(n);
    m_out = fftwf_alloc_complex(n / 2 + 1);
    loadWisdomOnce();
    m_plan = fftwf_plan_dft_r2c_1d(int(n), m_in, m_out, FFTW_ESTIMATE);
}

PowerSpectrum::~PowerSpectrum()
{
    fftwf_destroy_plan(m_plan);
    fftwf_free(m_in);
    fftwf_free(m_out);
}

namespace {
// PowerSpectrum::compute's windowing (n a multiple of 8), built for AVX2.
KM_TARGET_AVX2 void windowAvx2(const float *frame, const float *window, std::size_t n, float *out)
{
    for (std::size_t i = 0; i < n; i += 8)
        simd::store8(out + i, simd::load8(frame + i) * simd::load8(window + i));
}

// PowerSpectrum::compute's squares, re * re + im * im of bins first .. end - 1, built for AVX2.
KM_TARGET_AVX2 void powerAvx2(const float *spectrum, std::size_t first, std::size_t end, float *power)
{
    using simd::f8;
    std::size_t k = first;
    for (; k + 8 <= end; k += 8) {
        const f8 u = simd::load8(spectrum + 2 * k), v = simd::load8(spectrum + 2 * k + 8);
        const f8 re = __builtin_shufflevector(u, v, 0, 2, 8, 10, 4, 6, 12, 14); // bins in order 0 1 4 5 2 3 6 7
        const f8 im = __builtin_shufflevector(u, v, 1, 3, 9, 11, 5, 7, 13, 15);
        const f8 p = re * re + im * im;
        simd::store8(power + k, __builtin_shufflevector(p, p, 0, 1, 4, 5, 2, 3, 6, 7));
    }
    for (; k < end; ++k)
        power[k] = spectrum[2 * k] * spectrum[2 * k] + spectrum[2 * k + 1] * spectrum[2 * k + 1];
}
} // namespace

void PowerSpectrum::compute(const float *frame, float *power, std::size_t first, std::size_t end)
{
    end = std::min(end, bins());
    if (m_n % 8 == 0 && simd::hasAvx2()) {
        windowAvx2(frame, m_window.data(), m_n, m_in);
        fftwf_execute(m_plan);
        powerAvx2(reinterpret_cast<const float *>(m_out), first, end, power);
        return;
    }
    for (std::size_t i = 0; i < m_n; ++i)
        m_in[i] = frame[i] * m_window[i];
    fftwf_execute(m_plan);
    for (std::size_t k = first; k < end; ++k)
        power[k] = m_out[k][0] * m_out[k][0] + m_out[k][1] * m_out[k][1];
}

namespace {
// The AVX2 loops below keep each block of eight values in the order P = 0 1 4 5 2 3 6 7, the order
// the in-lane shuffles of AVX leave them in: that saves the shuffles across the two halves. Each
// value still goes through exactly the operations of the four-lane loops.
constexpr std::size_t laneOrder[8] = {0, 1, 4, 5, 2, 3, 6, 7};

// Mdct::compute's folding and first twiddle, built for AVX2 (h = n / 2, a multiple of 16); the
// twiddles are in lane order P.
KM_TARGET_AVX2 void foldAndTwiddleAvx2(std::size_t n, const float *frame, const float *w, float *fold,
                                       const float *preCos, const float *preSin, float *buf)
{
    using simd::f8;
    using simd::load8;
    using simd::reversed8;
    const std::size_t h = n / 2;
    // (-a) * b is -(a * b), and the products of reversed values are the reversed products.
    for (std::size_t i = 0; i < h; i += 8) {
        const std::size_t c = n + h - 8 - i, d = n + h + i, b = n - 8 - i;
        simd::store8(fold + i, -reversed8(load8(frame + c) * load8(w + c)) - load8(frame + d) * load8(w + d));
        simd::store8(fold + h + i, load8(frame + i) * load8(w + i) - reversed8(load8(frame + b) * load8(w + b)));
    }
    for (std::size_t i = 0; i < h; i += 8) {
        // re = fold[2i], fold[2i+2], ...; im = fold[n-1-2i], fold[n-3-2i], ...: both in order P.
        const f8 lowHalf = load8(fold + 2 * i), highHalf = load8(fold + 2 * i + 8);
        const f8 re = __builtin_shufflevector(lowHalf, highHalf, 0, 2, 8, 10, 4, 6, 12, 14);
        const f8 high = load8(fold + n - 8 - 2 * i), low = load8(fold + n - 16 - 2 * i);
        const f8 im = __builtin_shufflevector(high, low, 7, 5, 15, 13, 3, 1, 11, 9);
        const f8 pc = load8(preCos + i), ps = load8(preSin + i);
        const f8 r = re * pc - im * ps, m = re * ps + im * pc;
        // Interleaved in-lane, order P comes out as the natural order.
        simd::store8(buf + 2 * i, __builtin_shufflevector(r, m, 0, 8, 1, 9, 4, 12, 5, 13));
        simd::store8(buf + 2 * i + 8, __builtin_shufflevector(r, m, 2, 10, 3, 11, 6, 14, 7, 15));
    }
}

// One block of eight of Mdct::compute's last twiddle: the lines' real and imaginary parts from
// the spectrum's values k .. k + 7, in order P.
KM_TARGET_AVX2 inline void postEightAvx2(const float *spectrum, const float *postCos, const float *postSin,
                                         std::size_t k, simd::f8 &re, simd::f8 &im)
{
    using simd::f8;
    using simd::load8;
    const f8 u = load8(spectrum + 2 * k), v = load8(spectrum + 2 * k + 8);
    const f8 br = __builtin_shufflevector(u, v, 0, 2, 8, 10, 4, 6, 12, 14);
    const f8 bi = __builtin_shufflevector(u, v, 1, 3, 9, 11, 5, 7, 13, 15);
    const f8 qc = load8(postCos + k), qs = load8(postSin + k);
    re = br * qc - bi * qs;
    im = br * qs + bi * qc;
}

// Mdct::compute's last twiddle, built for AVX2 (h a multiple of 16; the twiddles in order P).
KM_TARGET_AVX2 void postTwiddleAvx2(std::size_t n, const float *spectrum, const float *postCos, const float *postSin,
                                    float *out)
{
    using simd::f8;
    using simd::reversed8;
    const std::size_t h = n / 2;
    for (std::size_t k = 0; k < h / 2; k += 8) {
        const std::size_t back = h - 8 - k;
        f8 reFront, imFront, reBack, imBack;
        postEightAvx2(spectrum, postCos, postSin, k, reFront, imFront);
        postEightAvx2(spectrum, postCos, postSin, back, reBack, imBack);
        // Reversing a block in order P reverses the values it holds (P is its own mirror image).
        const f8 oddFront = -reversed8(imBack), oddBack = -reversed8(imFront);
        simd::store8(out + 2 * k, __builtin_shufflevector(reFront, oddFront, 0, 8, 1, 9, 4, 12, 5, 13));
        simd::store8(out + 2 * k + 8, __builtin_shufflevector(reFront, oddFront, 2, 10, 3, 11, 6, 14, 7, 15));
        simd::store8(out + 2 * back, __builtin_shufflevector(reBack, oddBack, 0, 8, 1, 9, 4, 12, 5, 13));
        simd::store8(out + 2 * back + 8, __builtin_shufflevector(reBack, oddBack, 2, 10, 3, 11, 6, 14, 7, 15));
    }
}

// A table in blocks of eight, each block in order P.
std::vector<float> inLaneOrder(const std::vector<float> &v)
{
    std::vector<float> out(v.size());
    for (std::size_t i = 0; i + 8 <= v.size(); i += 8)
        for (std::size_t j = 0; j < 8; ++j)
            out[i + j] = v[i + laneOrder[j]];
    return out;
}
} // namespace

Mdct::Mdct(std::size_t n, std::vector<float> window)
    : m_n(n), m_window(std::move(window)), m_reversedWindow(m_window.rbegin(), m_window.rend()), m_fold(n)
{
    if (n % 4 != 0 || m_window.size() != 2 * n)
        throw std::invalid_argument("an MDCT needs N divisible by 4 and a window of 2N");
    // The MDCT is a DCT-IV of the folded frame; the DCT-IV is one complex FFT of N/2 points
    // between two twiddles.
    const std::size_t half = n / 2;
    m_preCos.resize(half);
    m_preSin.resize(half);
    m_postCos.resize(half);
    m_postSin.resize(half);
    const double scale = std::sqrt(2.0 / double(n));
    for (std::size_t i = 0; i < half; ++i) {
        const double a = -pi * (4.0 * double(i) + 1) / (4.0 * double(n));
        m_preCos[i] = float(std::cos(a));
        m_preSin[i] = float(std::sin(a));
        const double b = -pi * double(i) / double(n);
        m_postCos[i] = float(std::cos(b) * scale);
        m_postSin[i] = float(std::sin(b) * scale);
    }
    if (n % 32 == 0) {
        m_preCosP = inLaneOrder(m_preCos);
        m_preSinP = inLaneOrder(m_preSin);
        m_postCosP = inLaneOrder(m_postCos);
        m_postSinP = inLaneOrder(m_postSin);
    }
    // Out of place: the same codelets as in place, without copying each pass through a buffer
    // (and, checked, bit for bit the same results).
    m_buf = fftwf_alloc_complex(half);
    m_spectrum = fftwf_alloc_complex(half);
    loadWisdomOnce();
    m_plan = fftwf_plan_dft_1d(int(half), m_buf, m_spectrum, FFTW_FORWARD, FFTW_ESTIMATE);
}

Mdct::~Mdct()
{
    fftwf_destroy_plan(m_plan);
    fftwf_free(m_buf);
    fftwf_free(m_spectrum);
}

void Mdct::compute(const float *frame, float *out)
{
    if (!m_preCosP.empty() && simd::hasAvx2()) {
        foldAndTwiddleAvx2(m_n, frame, m_window.data(), m_fold.data(), m_preCosP.data(), m_preSinP.data(),
                           reinterpret_cast<float *>(m_buf));
        fftwf_execute(m_plan);
        postTwiddleAvx2(m_n, reinterpret_cast<const float *>(m_spectrum), m_postCosP.data(), m_postSinP.data(), out);
        return;
    }
    using simd::f4;
    using simd::load;
    using simd::reversed;
    const std::size_t n = m_n, h = n / 2;
    const float *w = m_window.data();
    float *fold = m_fold.data();
    auto *buf = reinterpret_cast<float *>(m_buf);
    const auto *spectrum = reinterpret_cast<const float *>(m_spectrum);
    // Four lanes at a time where the halves divide by four, one at a time for the rest; both
    // do the same operations on each value.
    const std::size_t h4 = h % 4 == 0 ? h : 0;
    // Quarters a b c d of the windowed frame fold to (-c_r - d, a - b_r).
    for (std::size_t i = 0; i < h4; i += 4) {
        const std::size_t c = n + h - 4 - i, d = n + h + i, b = n - 4 - i;
        // The window's reversed copy holds w[c + 3] .. w[c] at h + i and w[b + 3] .. w[b] at n + i.
        const float *wr = m_reversedWindow.data();
        simd::store(fold + i, -reversed(load(frame + c)) * load(wr + h + i) - load(frame + d) * load(w + d));
        simd::store(fold + h + i, load(frame + i) * load(w + i) - reversed(load(frame + b)) * load(wr + n + i));
    }
    for (std::size_t i = h4; i < h; ++i) {
        const std::size_t c = n + h - 1 - i, d = n + h + i;
        fold[i] = -frame[c] * w[c] - frame[d] * w[d];
        const std::size_t b = n - 1 - i;
        fold[h + i] = frame[i] * w[i] - frame[b] * w[b];
    }
    for (std::size_t i = 0; i < h4; i += 4) {
        const f4 re = simd::evens(load(fold + 2 * i), load(fold + 2 * i + 4));
        const f4 high = load(fold + n - 4 - 2 * i), low = load(fold + n - 8 - 2 * i);
        const f4 im = __builtin_shufflevector(high, low, 3, 1, 7, 5); // fold[n-1-2i], fold[n-3-2i], ...
        const f4 pc = load(m_preCos.data() + i), ps = load(m_preSin.data() + i);
        const f4 r = re * pc - im * ps, m = re * ps + im * pc;
        simd::store(buf + 2 * i, simd::interleaveLow(r, m));
        simd::store(buf + 2 * i + 4, simd::interleaveHigh(r, m));
    }
    for (std::size_t i = h4; i < h; ++i) {
        const float re = fold[2 * i], im = fold[n - 1 - 2 * i];
        m_buf[i][0] = re * m_preCos[i] - im * m_preSin[i];
        m_buf[i][1] = re * m_preSin[i] + im * m_preCos[i];
    }
    fftwf_execute(m_plan);
    // The real parts go to the even lines, the negated imaginary parts to the odd ones from the
    // top: out[2k] = re[k], out[2k+1] = -im[h-1-k]. Blocks of four from the front and the back
    // are taken together, each giving the other's odd lines.
    auto post = [&](std::size_t k, f4 &re, f4 &im) {
        const f4 u = load(spectrum + 2 * k), v = load(spectrum + 2 * k + 4);
        const f4 br = simd::evens(u, v), bi = simd::odds(u, v);
        const f4 qc = load(m_postCos.data() + k), qs = load(m_postSin.data() + k);
        re = br * qc - bi * qs;
        im = br * qs + bi * qc;
    };
    if (h % 8 == 0) {
        for (std::size_t k = 0; k < h / 2; k += 4) {
            const std::size_t back = h - 4 - k;
            f4 reFront, imFront, reBack, imBack;
            post(k, reFront, imFront);
            post(back, reBack, imBack);
            const f4 oddFront = -reversed(imBack), oddBack = -reversed(imFront);
            simd::store(out + 2 * k, simd::interleaveLow(reFront, oddFront));
            simd::store(out + 2 * k + 4, simd::interleaveHigh(reFront, oddFront));
            simd::store(out + 2 * back, simd::interleaveLow(reBack, oddBack));
            simd::store(out + 2 * back + 4, simd::interleaveHigh(reBack, oddBack));
        }
        return;
    }
    for (std::size_t k = 0; k < h; ++k) {
        out[2 * k] = m_spectrum[k][0] * m_postCos[k] - m_spectrum[k][1] * m_postSin[k];
        out[n - 1 - 2 * k] = -(m_spectrum[k][0] * m_postSin[k] + m_spectrum[k][1] * m_postCos[k]);
    }
}

} // namespace km::analyzer
