// The quantisation-lattice test of one band, on coefficients made the way an AAC decoder makes
// them (sign(q) |q|^(4/3) times one step) and on coefficients without a lattice.
#include "Lattice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace km::analyzer;

namespace {

constexpr double noiseStd = 1.0;

// `bands` bands of `width` lines, each line sign(q) |q|^(4/3) * step plus rounding noise, with q
// drawn from `values`; pooled.
LatticeTally latticeBands(const std::vector<int> &values, double step, int bands, std::size_t width, unsigned seed)
{
    std::mt19937 rng{seed};
    std::uniform_int_distribution<std::size_t> pick(0, values.size() - 1);
    std::normal_distribution<float> noise(0.0f, float(noiseStd));
    LatticeTally total;
    std::vector<float> x(width);
    for (int b = 0; b < bands; ++b) {
        const double bandStep = step * std::pow(2.0, 0.25 * double(b % 7)); // a scale factor per band
        for (float &v : x) {
            const int q = values[pick(rng)];
            v = float((q < 0 ? -1 : 1) * std::pow(std::abs(q), 4.0 / 3.0) * bandStep) + noise(rng);
        }
        total += latticeOfBand(x.data(), x.size(), noiseStd);
    }
    return total;
}

} // namespace

TEST(Lattice, DecodedBandsLieOnTheirLatticeAndOthersDoNot)
{
    struct Case
    {
        const char *what;
        std::vector<int> values;
        double step;
        double minShare, maxShare;
    };
    const Case cases[] = {
        // The top bands of a quiet track: lines of 1 and 2 (and zeros) among the noise.
        {"lines of 0, 1, 2", {0, 0, 1, -1, 2, -2}, 40, 0.9, 1.0},
        {"lines up to 4", {0, 1, -1, 2, -2, 3, -4}, 60, 0.9, 1.0},
        // No line of 1: the quietest line is a 2.
        {"lines of 2 to 4", {2, -2, 3, -3, 4}, 60, 0.9, 1.0},
        // Lines spread as a genuine band's: the share on a lattice by chance.
        {"no lattice", {}, 0, 0.0, 0.45},
    };
    for (const Case &c : cases) {
        LatticeTally t;
        if (!c.values.empty()) {
            t = latticeBands(c.values, c.step, 200, 24, 7);
        } else {
            // Gaussian lines 300 noise deviations wide: magnitudes spread as a genuine band's.
            std::mt19937 rng{11};
            std::normal_distribution<float> line(0.0f, 300.0f);
            std::vector<float> x(24);
            for (int b = 0; b < 200; ++b) {
                for (float &v : x)
                    v = line(rng);
                t += latticeOfBand(x.data(), x.size(), noiseStd);
            }
        }
        EXPECT_GT(t.tested, 300) << c.what;
        EXPECT_GE(t.share(), c.minShare) << c.what;
        EXPECT_LE(t.share(), c.maxShare) << c.what;
    }
}

TEST(Lattice, LinesTheNoiseHidesAreNotTested)
{
    // Steps of 2 noise deviations: the lines of 1 and 2 are not counted, and where a 3 or 4
    // stands over the limit the noise leaves its place on the lattice unresolved.
    EXPECT_EQ(latticeBands({0, 1, -1, 2, -2, 3, 4}, 2, 200, 24, 3).tested, 0);
    // Steps of 10: resolved.
    EXPECT_GT(latticeBands({0, 1, -1, 2, -2, 3, 4}, 10, 200, 24, 3).share(), 0.9);
    // Fewer than three lines counted: nothing to test.
    std::vector<float> x(16, 0.0f);
    x[3] = 50;
    x[9] = -100;
    EXPECT_EQ(latticeOfBand(x.data(), x.size(), noiseStd).tested, 0);
    // A band of silence.
    std::fill(x.begin(), x.end(), 0.0f);
    EXPECT_EQ(latticeOfBand(x.data(), x.size(), noiseStd).tested, 0);
}
