// Prints, as a C++ source line, the FFTW wisdom for the transforms the analyzer plans: its own
// PowerSpectrum and Mdct classes plan them here, with the same flags and the same aligned
// buffers, so the planner records exactly the plans the analyzer would make. Run at build time;
// the analyzer imports the result before its first plan and so skips planning (some 3 ms a
// process) without changing a single plan.
#include "Transforms.h"

#include <fftw3.h>

#include <cstdio>

using namespace km::analyzer;

int main()
{
    {
        PowerSpectrum longTerm(4096, blackmanHarris(4096));
        PowerSpectrum granules(576, hann(576));
        Mdct mdct(1024, sineWindow(2048));
    }
    char *wisdom = fftwf_export_wisdom_to_string();
    if (!wisdom)
        return 1;
    std::printf("// Made by km_fftw_wisdom at build time.\n"
                "constexpr char plannerWisdom[] = R\"km(%s)km\";\n",
                wisdom);
    fftwf_free(wisdom);
    return 0;
}
