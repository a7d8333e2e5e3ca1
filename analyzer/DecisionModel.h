#pragma once
// Written by analyzer/eval/fit_model.py fit c2s1.csv calib.csv pl.csv; do not edit by hand.
// Inputs: low_wall, high_wall, above, switched, side_switched, grid_mdct, grid_mp3, hf, tracking.
namespace km::analyzer::fitted {
inline constexpr double lossy[] = {7.3431, 0.0155, 0.0615, -1.1925, 1.2892, 3.3782, 2.3754, 3.1133, 0.0000, 0.0000};
inline constexpr double cdda[] = {7.9695, -0.1217, 0.0096, -0.1032, 0.3822, 3.5315, 1.8213, 1.9328, 0.1549, -0.7754};
// Trace thresholds of the scans grid_mp3, grid_mp3_32k, grid_aac_kbd, grid_vorbis.
inline constexpr double trace[] = {0.1459, 0.1537, 0.1599, 0.2210};
inline constexpr double maxSwitched = 0.019387;
inline constexpr double maxSideSwitched = 0.024123;
} // namespace km::analyzer::fitted
