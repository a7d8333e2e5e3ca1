#pragma once
// Runs a program with an argument list (no shell) and collects its output and exit status.
#include <string>
#include <vector>

struct ProcessResult
{
    int exitCode = -1; // -1 when the program could not be started or was killed by a signal
    std::string out, err;
    double seconds = 0;  // wall-clock time from start to exit
    long maxRssKb = 0;   // the program's peak resident memory
};

ProcessResult runProcess(const std::vector<std::string> &argv);

// The last non-empty line of `text` (lines end in LF; a CR inside a line is kept).
std::string lastLine(const std::string &text);
