#pragma once
// Written by analyzer/eval/fit_model.py fit c2.csv calib.csv test.csv; do not edit by hand.
// Inputs: low_wall, high_wall, above, switched, side_switched, grid_mdct, grid_mp3, hf, tracking.
namespace km::analyzer::fitted {
inline constexpr double lossy[] = {3.9938, 0.1395, 0.0390, -0.8957, 0.4321, 3.0577, 1.8425, 3.0027, 0.0000, 0.0000};
inline constexpr double cdda[] = {7.0833, -0.0264, 0.1220, 0.1564, 0.2807, 3.7074, 1.5710, 2.0352, 0.0812, -0.8035};
// Trace thresholds of the scans grid_mp3, grid_mp3_32k, lattice_aac.
inline constexpr double trace[] = {0.2073, 0.1537, 0.0315};
inline constexpr double maxSwitched = 0.077836;
inline constexpr double maxSideSwitched = 0.089123;
// The significance the MP3 grid's trace needs without the ratio (the others need 5, chosen).
inline constexpr double mp3Significance = 7.0819;
} // namespace km::analyzer::fitted
