#pragma once
// Written by analyzer/eval/fit_model.py fit c2.csv calib.csv test.csv; do not edit by hand.
// Inputs: low_wall, high_wall, above, switched, side_switched, grid_mdct, grid_mp3, hf, tracking.
namespace km::analyzer::fitted {
inline constexpr double lossy[] = {4.0201, 0.1203, 0.0182, -0.9170, 0.4385, 3.0392, 1.8618, 3.0396, 0.0000, 0.0000};
inline constexpr double cdda[] = {7.0100, -0.0138, 0.1246, 0.1588, 0.2519, 3.7314, 1.5824, 2.0552, 0.0621, -0.8132};
// Trace thresholds of the scans grid_mp3, grid_mp3_32k, grid_aac_kbd_sharpness, grid_vorbis_sharpness.
inline constexpr double trace[] = {0.2073, 0.1537, 0.2191, 0.2152};
inline constexpr double maxSwitched = 0.019649;
inline constexpr double maxSideSwitched = 0.024079;
} // namespace km::analyzer::fitted
