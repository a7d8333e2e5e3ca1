#pragma once
// Written by analyzer/eval/fit_model.py fit c2.csv calib.csv test.csv; do not edit by hand.
// Inputs: low_wall, high_wall, above, switched, side_switched, grid_mdct, grid_mp3, hf, tracking.
namespace km::analyzer::fitted {
inline constexpr double lossy[] = {3.9213, 0.1170, 0.0200, -0.8763, 0.2094, 3.1516, 1.5921, 2.8792, 0.0000, 0.0000};
inline constexpr double cdda[] = {7.2278, -0.0354, 0.0966, 0.1279, 0.2293, 3.7202, 1.3882, 2.0172, 0.1138, -0.7744};
// Trace thresholds of the scans grid_mp3, grid_mp3_32k, lattice_aac.
inline constexpr double trace[] = {0.2073, 0.1537, 0.0315};
inline constexpr double maxSwitched = 0.077836;
inline constexpr double maxSideSwitched = 0.089123;
// The significance the MP3 grid's trace needs without the ratio (with it, 5, chosen).
inline constexpr double mp3Significance = 7.0819;
} // namespace km::analyzer::fitted
