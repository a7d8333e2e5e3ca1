#pragma once
// The transforms the features use, each behind a small class that owns its FFTW plan and
// buffers: a windowed power spectrum and an MDCT.
#include <fftw3.h>

#include <cstddef>
#include <vector>

namespace km::analyzer {

// Gives FFTW's planner the wisdom recorded at build time for the analyzer's transforms (the plans
// it makes for them from scratch, the same ones, found without searching). Done once before the
// first plan of a process; true when FFTW accepted it (a wisdom from another FFTW build, or one
// whose plans do not apply on this processor, is refused or set aside, and plans are searched
// for as before).
bool importPlannerWisdom();

// The modified Bessel function of the first kind, order 0 (for Kaiser windows).
double besselI0(double x);

// Window shapes.
std::vector<float> blackmanHarris(std::size_t n);
std::vector<float> hann(std::size_t n);
// Sine window of 2N samples, the one MP3 and AAC long blocks use.
std::vector<float> sineWindow(std::size_t twoN);
// Kaiser-Bessel-derived window of 2N samples (AAC's alternative long window).
std::vector<float> kbdWindow(std::size_t twoN, double alpha);

// |FFT(window * x)|^2 for bins 0..n/2 of a real frame of n samples.
class PowerSpectrum
{
public:
    PowerSpectrum(std::size_t n, std::vector<float> window);
    ~PowerSpectrum();
    PowerSpectrum(const PowerSpectrum &) = delete;
    PowerSpectrum &operator=(const PowerSpectrum &) = delete;

    std::size_t size() const { return m_n; }
    std::size_t bins() const { return m_n / 2 + 1; }
    // Sum of squared window values: the power a unit-variance white noise gives in each bin.
    double noiseGain() const { return m_noiseGain; }
    // `frame` holds size() samples; `power` gets bins() values (only those from bin `first` up
    // to `end` when a range is given; the others are left as they were).
    void compute(const float *frame, float *power) { compute(frame, power, 0, bins()); }
    void compute(const float *frame, float *power, std::size_t first, std::size_t end);

private:
    std::size_t m_n;
    std::vector<float> m_window;
    double m_noiseGain = 0;
    float *m_in;
    fftwf_complex *m_out;
    fftwf_plan m_plan;
};

// Orthonormal MDCT: 2N windowed samples in, N coefficients out. With a window that meets the
// Princen-Bradley condition, analysing a decode at the encoder's own frame grid gives back
// the coefficients the decoder was given, plus the output's rounding noise (whose standard
// deviation per coefficient is that of the samples).
class Mdct
{
public:
    Mdct(std::size_t n, std::vector<float> window);
    ~Mdct();
    Mdct(const Mdct &) = delete;
    Mdct &operator=(const Mdct &) = delete;

    std::size_t size() const { return m_n; }
    // `frame` holds 2N samples; `out` gets N coefficients.
    void compute(const float *frame, float *out);

private:
    std::size_t m_n;
    std::vector<float> m_window, m_reversedWindow;
    std::vector<float> m_fold;
    std::vector<float> m_preCos, m_preSin, m_postCos, m_postSin;
    std::vector<float> m_preCosP, m_preSinP, m_postCosP, m_postSinP; // the same for the AVX2 loops (N % 32 == 0)
    fftwf_complex *m_buf, *m_spectrum;
    fftwf_plan m_plan;
};

} // namespace km::analyzer
