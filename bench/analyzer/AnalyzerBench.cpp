// Prints the analyzer's realtime factor on a 5-minute 44.1 kHz stereo track beside the time
// `sox FILE -n stat` takes on the same file in the same run, and the analyzer's peak resident
// memory for a 1-minute and a 60-minute file (streaming keeps the two the same).
//   km_analyzer_bench [--keep DIR]
#include "Analyzer.h"
#include "ProcessRun.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

void makeTrack(const fs::path &path, int seconds)
{
    if (fs::exists(path))
        return;
    // Noise with a slow envelope and plucks: full-band, like a real track.
    const ProcessResult c = runProcess({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", path.string(), "synth",
                              std::to_string(seconds), "pinknoise", "pluck", "220", "tremolo", "0.5", "70", "gain",
                              "-8", "dither"});
    if (c.exitCode != 0) {
        std::fprintf(stderr, "sox could not make %s\n", path.c_str());
        std::exit(1);
    }
}

} // namespace

int main(int argc, char **argv)
{
    fs::path dir;
    bool keep = false;
    if (argc == 3 && std::string(argv[1]) == "--keep") {
        dir = argv[2];
        keep = true;
        fs::create_directories(dir);
    } else {
        char tmpl[] = "/tmp/km-analyzer-bench-XXXXXX";
        if (!::mkdtemp(tmpl))
            return 1;
        dir = tmpl;
    }
    const fs::path five = dir / "five-minutes.wav", one = dir / "one-minute.wav", sixty = dir / "sixty-minutes.wav";
    makeTrack(five, 300);
    makeTrack(one, 60);
    makeTrack(sixty, 3600);

    // Speed: in-process on one thread, best of three, against sox's own pass over the file.
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto t0 = Clock::now();
        km::analyzer::analyzeFile(five.string());
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    double soxBest = 1e9;
    for (int i = 0; i < 3; ++i)
        soxBest = std::min(soxBest, runProcess({"sox", five.string(), "-n", "stat"}).seconds);
    const ProcessResult whole = runProcess({KM_AUCDTECT, "-mS0", five.string()});
    std::printf("5-minute 44.1 kHz stereo track (one thread)\n");
    std::printf("  analyzer, in process   %7.3f s   %6.0fx realtime\n", best, 300.0 / best);
    std::printf("  auCDtect.exe, process  %7.3f s   %6.0fx realtime\n", whole.seconds, 300.0 / whole.seconds);
    std::printf("  sox FILE -n stat       %7.3f s   %6.0fx realtime\n", soxBest, 300.0 / soxBest);
    std::printf("  analyzer / sox time    %7.2f\n", best / soxBest);

    const ProcessResult m1 = runProcess({KM_AUCDTECT, "-mS0", one.string()});
    const ProcessResult m60 = runProcess({KM_AUCDTECT, "-mS0", sixty.string()});
    std::printf("peak resident memory of auCDtect.exe\n");
    std::printf("  1-minute file          %7.1f MB   (%.2f s)\n", double(m1.maxRssKb) / 1024, m1.seconds);
    std::printf("  60-minute file         %7.1f MB   (%.2f s, %.0fx realtime)\n", double(m60.maxRssKb) / 1024,
                m60.seconds, 3600.0 / m60.seconds);
    if (!keep)
        fs::remove_all(dir);
    return 0;
}
