#pragma once
// Written by analyzer/eval/fit_model.py fit c2s1.csv calib.csv test.csv; do not edit by hand.
// Inputs: low_wall, high_wall, above, switched, side_switched, grid_mdct, grid_mp3, hf, tracking.
namespace km::analyzer::fitted {
inline constexpr double lossy[] = {7.1512, -0.1178, -0.1389, -1.2411, 1.5287, 3.3332, 2.6484, 3.8571, 0.0000, 0.0000};
inline constexpr double cdda[] = {8.5430, -0.2367, -0.1977, -0.1683, 0.7711, 3.5912, 1.9681, 2.2282, 0.1489, -0.7605};
// Trace thresholds of the scans grid_mp3, grid_mp3_32k, grid_aac_kbd, grid_vorbis.
inline constexpr double trace[] = {0.1459, 0.1537, 0.1756, 0.2210};
inline constexpr double maxSwitched = 0.018182;
inline constexpr double maxSideSwitched = 0.019352;
} // namespace km::analyzer::fitted
