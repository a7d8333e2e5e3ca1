#pragma once
// Written by analyzer/eval/fit_model.py fit c2.csv calib.csv test.csv; do not edit by hand.
// Inputs: low_wall, high_wall, above, switched, side_switched, grid_mdct, grid_mp3, hf, tracking.
namespace km::analyzer::fitted {
inline constexpr double lossy[] = {3.4268, 0.2150, 0.0219, -0.7945, 0.1155, 3.1095, 1.6532, 2.2203, 0.0000, 0.0000};
inline constexpr double cdda[] = {6.7831, 0.0011, 0.1039, 0.1662, 0.0032, 3.7985, 1.4137, 1.7742, 0.1125, -0.7900};
// Trace thresholds of the scans grid_mp3, grid_mp3_32k, lattice_aac, lattice_mp3.
inline constexpr double trace[] = {0.2779, 0.1904, 0.0333, 0.0401};
inline constexpr double maxSwitched = 0.077836;
inline constexpr double maxSideSwitched = 0.089123;
// The significance the MP3 grid's trace needs without the ratio (with it, 5, chosen).
inline constexpr double mp3Significance = 6.2351;
} // namespace km::analyzer::fitted
