#pragma once
// The measurements the decision is made from, with their names for diagnostics and for the
// calibration tables.
#include <string>
#include <vector>

namespace km::analyzer {

struct Features
{
    double durationSeconds = 0;
    double rmsDbfs = -200;
    double cutoffHz = 0;       // highest frequency whose mean level is clearly above the floor
    double wallHz = 0;         // where the mean spectrum drops the most within a few hundred Hz
    double wallDb = 0;         // that drop, smoothed over 270 Hz either side
    double wallNarrowDb = 0;   // the steepest drop within 22 Hz near the wall
    double wallMedianDb = 0;   // the drop at the wall in the median spectrum
    double aboveDb = 0;        // mean level above the wall, dB over the rounding-noise floor
    double belowDb = 0;        // mean level just below the wall, dB over the floor
    double hfDb = 0;           // 15-20 kHz against 2-8 kHz, dB
    double sideTiltDb = 0;     // side-to-mid ratio below the wall against 4-10 kHz, dB
    double holeShare = 0;      // loud granules whose top bands sit at the floor (mid)
    double holeMix = 0;        // 4 * holes * full granules: high when the top switches off and on
    double sideHoleShare = 0;  // the same hole share in the side signal
    double switchedShare = 0;  // loud granules whose top bands sit at the floor between full ones (mid)
    double sideSwitchedShare = 0; // the same in the side signal
    double gridAacKbd = 0;     // zero-coefficient contrast on the 1024 grid, Kaiser-Bessel-derived window
    double gridAacKbdSharpness = 0; // how far the KBD grid's best offset stands over the offsets beside it
    double gridVorbis = 0;     // the contrast with Vorbis's power-sine window (long blocks of 2048)
    double gridVorbisSharpness = 0; // how far the Vorbis grid's best offset stands over the offsets beside it
    double gridMp3 = 0;        // the contrast on the 576 grid
    double latticeAac = 0;     // lines on AAC's quantisation lattice at its grid against beside and far from it
    double latticeAacLines = 0; // lines tested for that lattice at the best offset
    double latticeMp3 = 0;     // the same for MP3's lattice, at its granule grid
    double latticeMp3Lines = 0;
    double latticeMp3At32k = 0; // MP3's lattice on the 576 grid of a 32 kHz encode
    double latticeMp3At32kLines = 0;
    double gridMp3At32k = 0;   // the same on the 576 grid of a 32 kHz encode (the track converted to 32 kHz)
    // How far each trace's counts lie beyond chance, in standard deviations (GridResult):
    double gridMp3Z = 0, gridMp3At32kZ = 0, gridAacKbdSharpnessZ = 0, gridVorbisSharpnessZ = 0;
    double gridMp3Lines = 0, gridAacKbdLines = 0; // lines counted at the best offset (diagnostic)
    double topTracking = 0;    // how the level above the wall follows the level below it (correlation)
    double highTracking = 0;   // the same for 20.5-21.5 kHz against 16-19.5 kHz
    double loudGranules = 0;   // granules loud enough below 11 kHz to look at the top
    double clippedShare = 0;   // samples at full scale (clipped), as a share of all samples

    struct Field
    {
        const char *name;
        double Features::*member;
    };
    static const std::vector<Field> &fields();
    // "name=value" lines, one per field.
    std::string describe() const;
};

} // namespace km::analyzer
