// auCDtect.exe: analyses one sound file and prints, last, whether it looks like genuine CD
// audio or like a decoded lossy (MPEG) source.
//   auCDtect.exe -mS0 FILE
#include "AnalysisError.h"
#include "Analyzer.h"
#include "Decision.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

using namespace km::analyzer;

namespace {

// The caller picks the stream: stdout when help was asked for, stderr on a bad command line, so
// that fail's line stays the last one on stdout.
void usage(std::FILE *to)
{
    std::fputs("usage: auCDtect.exe [-mS0] [--features] [--no-progress] [--] FILE\n"
               "Analyses one WAV (or other file libsndfile reads) and prints a verdict line last.\n"
               "  -mS0           accepted for compatibility (the check run always passes it)\n"
               "  --features     print the measured features before the verdict\n"
               "  --no-progress  do not print the progress line\n"
               "  --help, --version\n",
               to);
}

// The last stdout line after a failure holds neither verdict word.
int fail(const std::string &reason, const std::string &detail)
{
    std::fprintf(stderr, "auCDtect.exe: %s\n", detail.c_str());
    // The leading newline ends a progress line that may still be open, so "Error:" starts a line
    // of its own even after "Analyzing...  42%".
    std::printf("\nError: %s\n", reason.c_str());
    return 1;
}

} // namespace

// Exit status is 0 for a verdict, help or version, and 1 for each failure that goes through fail.
int main(int argc, char **argv)
{
    bool features = false, showProgress = true, optionsDone = false;
    const char *path = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        // A lone "-" counts as a file name, and so does anything after "--": "-- -mS0" analyses a
        // file called "-mS0".
        if (!optionsDone && a[0] == '-' && a[1] != '\0') {
            if (std::strcmp(a, "--") == 0)
                optionsDone = true;
            else if (std::strcmp(a, "-mS0") == 0)
                continue;
            else if (std::strcmp(a, "--features") == 0)
                features = true;
            else if (std::strcmp(a, "--no-progress") == 0)
                showProgress = false;
            else if (std::strcmp(a, "--help") == 0) {
                // Arguments are handled in order, so an unknown option before --help still fails,
                // while one after it is not looked at.
                usage(stdout);
                return 0;
            } else if (std::strcmp(a, "--version") == 0) {
                std::printf("auCDtect.exe (Kestrelmarch analyzer) %s\n", KM_ANALYZER_VERSION);
                return 0;
            } else {
                usage(stderr);
                return fail("unknown option", std::string("unknown option ") + a);
            }
            continue;
        }
        if (path) {
            usage(stderr);
            return fail("more than one file given", "give exactly one file");
        }
        path = a;
    }
    if (!path) {
        usage(stderr);
        return fail("no file given", "give exactly one file");
    }

    try {
        ProgressSink progress;
        if (showProgress)
            progress = [](int percent) {
                // The carriage return makes each report overwrite the last, and the fixed width
                // keeps 7% and 100% equally long. Without a newline the text could stay in the
                // buffer, hence the flush.
                std::printf("\rAnalyzing... %3d%%", percent);
                std::fflush(stdout);
            };
        const Analysis a = analyzeFile(path, progress);
        if (showProgress)
            std::printf("\n");
        const Verdict v = decide(a.format, a.features);
        if (features) {
            std::printf("%s", a.features.describe().c_str());
            for (const ModelInput &in : modelInputs(a.features))
                std::printf("x_%s=%.5f\n", in.name, in.value);
            std::printf("p_lossy=%.4f\n", v.lossyProbability);
            std::printf("p_genuine=%.4f\n", genuineProbability(a.features));
        }
        // The status is the same whichever way the verdict goes, so a caller has to read this line
        // to learn it.
        std::printf("%s\n", verdictLine(v).c_str());
        return 0;
    } catch (const AnalysisError &e) {
        // Handlers are tried in order; this one comes before the general one so that the error's
        // own short reason reaches stdout.
        return fail(e.reason(), e.what());
    } catch (const std::exception &e) {
        return fail("the analysis failed", e.what());
    }
}
