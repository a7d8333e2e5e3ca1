/*
 * Pairs each measurement's printed name with a pointer to its struct member and writes a set of
 * measurements out as text. fields() holds that table and describe() walks it over its own object,
 * so the table alone decides which values appear and in what order.
 */
#include "Features.h"

#include <cstdio>

namespace km::analyzer {

// Built on the first call and shared by later ones, so the returned reference stays valid. A
// member added to the struct stays out of the output until it gets a row here.
const std::vector<Features::Field> &Features::fields()
{
    static const std::vector<Field> table = {
        {"duration", &Features::durationSeconds},
        {"rms_dbfs", &Features::rmsDbfs},
        {"cutoff_hz", &Features::cutoffHz},
        {"wall_hz", &Features::wallHz},
        {"wall_db", &Features::wallDb},
        {"wall_narrow_db", &Features::wallNarrowDb},
        {"wall_median_db", &Features::wallMedianDb},
        {"above_db", &Features::aboveDb},
        {"below_db", &Features::belowDb},
        {"hf_db", &Features::hfDb},
        {"side_tilt_db", &Features::sideTiltDb},
        {"hole_share", &Features::holeShare},
        {"hole_mix", &Features::holeMix},
        {"side_hole_share", &Features::sideHoleShare},
        {"switched_share", &Features::switchedShare},
        {"side_switched_share", &Features::sideSwitchedShare},
        {"grid_aac_kbd", &Features::gridAacKbd},
        {"grid_aac_kbd_sharpness", &Features::gridAacKbdSharpness},
        {"grid_vorbis", &Features::gridVorbis},
        {"grid_vorbis_sharpness", &Features::gridVorbisSharpness},
        {"grid_mp3", &Features::gridMp3},
        {"lattice_aac", &Features::latticeAac},
        {"lattice_aac_lines", &Features::latticeAacLines},
        {"lattice_mp3", &Features::latticeMp3},
        {"lattice_mp3_lines", &Features::latticeMp3Lines},
        {"lattice_mp3_32k", &Features::latticeMp3At32k},
        {"lattice_mp3_32k_lines", &Features::latticeMp3At32kLines},
        {"grid_mp3_32k", &Features::gridMp3At32k},
        {"grid_mp3_z", &Features::gridMp3Z},
        {"grid_mp3_32k_z", &Features::gridMp3At32kZ},
        {"grid_aac_kbd_sharpness_z", &Features::gridAacKbdSharpnessZ},
        {"grid_vorbis_sharpness_z", &Features::gridVorbisSharpnessZ},
        {"grid_mp3_lines", &Features::gridMp3Lines},
        {"grid_aac_kbd_lines", &Features::gridAacKbdLines},
        {"top_tracking", &Features::topTracking},
        {"high_tracking", &Features::highTracking},
        {"loud_granules", &Features::loudGranules},
        {"clipped_share", &Features::clippedShare},
    };
    return table;
}

std::string Features::describe() const
{
    std::string out;
    char line[96];
    for (const Field &f : fields()) {
        // Six significant digits are kept: a wallHz of 16012.345 prints as wall_hz=16012.3. The
        // longest name has 24 characters, so a line needs at most 40 bytes; one beyond the buffer
        // would be cut and lose its newline.
        std::snprintf(line, sizeof line, "%s=%.6g\n", f.name, this->*f.member);
        out += line;
    }
    return out;
}

} // namespace km::analyzer
