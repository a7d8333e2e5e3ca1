// Prints the analyzer's realtime factor on a 5-minute 44.1 kHz stereo track and on a 20-second
// clip (where the fixed cost per file shows: start-up, planning, the frame-grid scans), in
// process and as a process, beside the time `sox FILE -n stat` takes on the same file in the
// same run, and the analyzer's peak resident memory for a 1-minute and a 60-minute file
// (streaming keeps the two the same).
//   km_analyzer_bench [--keep DIR]
#include "Analyzer.h"
#include "ProcessRun.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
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

double bestOf3(const std::function<double()> &run)
{
    double best = 1e9;
    for (int i = 0; i < 3; ++i)
        best = std::min(best, run());
    return best;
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
    const fs::path five = dir / "five-minutes.wav", clip = dir / "twenty-seconds.wav", one = dir / "one-minute.wav",
                   sixty = dir / "sixty-minutes.wav";
    makeTrack(five, 300);
    makeTrack(clip, 20);
    makeTrack(one, 60);
    makeTrack(sixty, 3600);

    // Speed on one thread, best of three: in process, as a process (start-up included), and
    // sox's own pass over the same file.
    auto measure = [](const fs::path &file, double seconds, const char *title) {
        const double inProcess = bestOf3([&] {
            const auto t0 = Clock::now();
            km::analyzer::analyzeFile(file.string());
            return std::chrono::duration<double>(Clock::now() - t0).count();
        });
        const double process = bestOf3([&] { return runProcess({KM_AUCDTECT, "-mS0", file.string()}).seconds; });
        const double sox = bestOf3([&] { return runProcess({"sox", file.string(), "-n", "stat"}).seconds; });
        std::printf("%s (one thread)\n", title);
        std::printf("  analyzer, in process   %7.3f s   %6.0fx realtime\n", inProcess, seconds / inProcess);
        std::printf("  auCDtect.exe, process  %7.3f s   %6.0fx realtime\n", process, seconds / process);
        std::printf("  sox FILE -n stat       %7.3f s   %6.0fx realtime\n", sox, seconds / sox);
        return inProcess / sox;
    };
    const double ratio = measure(five, 300, "5-minute 44.1 kHz stereo track");
    std::printf("  analyzer / sox time    %7.2f\n", ratio);
    measure(clip, 20, "20-second 44.1 kHz stereo clip");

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
