#pragma once
// Reading a file that the program takes in whole (a language, a preset, the options,
// CDRipper.ini, the main log): only a regular file, never blocking, never beyond a cap.
// A FIFO, a device or a link to one is refused before anything is read from it, so a
// name put where the program looks for its files can neither hang it nor fill its memory.
// Plain C++ and POSIX, for CDRip3.dll, which has no Qt; the program's side is LocalFile.

#include <cstdint>
#include <string>

namespace WholeFile {

// The cap of the small files the program reads whole: languages, presets, "last used",
// version.ini, CDRipper.ini and the options file.
constexpr std::int64_t SmallFileLimit = 1024 * 1024;

enum class Outcome {
    Read,       // bytes hold the file (or its tail)
    Missing,    // no such file (a dangling link included)
    NotRegular, // a folder, FIFO, socket or device, or a link to one
    TooLarge,   // more than the cap
    Failed,     // opening or reading failed; error holds errno
};

struct Result
{
    Outcome outcome = Outcome::Failed;
    std::string bytes;
    int error = 0;
    bool startLeftOut = false; // readTail: the file was longer than the cap
};

// The whole file, when it is a regular file of at most maxBytes.
Result read(const char *path, std::int64_t maxBytes = SmallFileLimit);

// The last maxBytes of a regular file of any size.
Result readTail(const char *path, std::int64_t maxBytes);

// Why the file was not read, for an error text that names the file ("it is not a regular
// file"); empty for Outcome::Read.
std::string reason(const Result &result, std::int64_t maxBytes);

} // namespace WholeFile
