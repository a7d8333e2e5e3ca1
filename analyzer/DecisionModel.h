#pragma once
// Written by analyzer/eval/fit_model.py fit c2.csv calib.csv test.csv; do not edit by hand.
// Inputs: low_wall, high_wall, above, switched, side_switched, grid_mdct, grid_mp3, hf, tracking.
namespace km::analyzer::fitted {
inline constexpr double lossy[] = {3.4938, 0.1516, 0.0504, -0.9398, 0.2709, 3.0633, 2.0156, 2.2195, 0.0000, 0.0000};
inline constexpr double cdda[] = {5.9581, -0.0496, 0.1315, 0.2016, 0.0527, 3.5068, 1.6065, 1.6879, 0.0839, -0.8129};
// Trace thresholds of the scans grid_mp3, grid_mp3_32k, lattice_aac, lattice_mp3, lattice_mp3_32k.
inline constexpr double trace[] = {0.2439, 0.2350, 0.0201, 0.0193, 0.0245};
inline constexpr double maxSwitched = 0.077836;
inline constexpr double maxSideSwitched = 0.089123;
} // namespace km::analyzer::fitted
