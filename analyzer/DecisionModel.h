#pragma once
// Written by analyzer/eval/fit_model.py fit c2.csv calib.csv test.csv; do not edit by hand.
// Inputs: low_wall, high_wall, above, switched, side_switched, grid_mdct, grid_mp3, hf, tracking.
namespace km::analyzer::fitted {
inline constexpr double lossy[] = {3.3354, 0.1453, 0.0394, -0.9725, 0.3148, 2.9312, 2.0476, 2.2146, 0.0000, 0.0000};
inline constexpr double cdda[] = {5.9254, -0.0459, 0.1298, 0.1989, 0.0770, 3.4707, 1.6207, 1.6790, 0.0788, -0.8170};
// Trace thresholds of the scans grid_mp3, grid_mp3_32k, lattice_aac, lattice_mp3.
inline constexpr double trace[] = {0.2439, 0.1904, 0.0201, 0.0179};
inline constexpr double maxSwitched = 0.077836;
inline constexpr double maxSideSwitched = 0.089123;
// The significance the MP3 grid's trace needs without the ratio (with it, 5, chosen).
inline constexpr double mp3Significance = 6.3105;
} // namespace km::analyzer::fitted
