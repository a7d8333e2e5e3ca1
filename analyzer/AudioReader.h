#pragma once
// Streams a sound file through libsndfile in blocks of float frames; never holds the whole file.
#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

namespace km::analyzer {

struct AudioFormat
{
    int sampleRate = 0;
    int channels = 0;
    std::int64_t frames = 0;
    // Size of one step of the stored samples relative to full scale (2^-15 for 16-bit),
    // which sets the rounding-noise floor of the file.
    double lsb = 0;
    bool floatingPoint = false;
};

class AudioReader
{
public:
    // Throws AnalysisError when the file is missing, not audio, truncated or of an
    // unsupported sample format.
    explicit AudioReader(const std::string &path);
    ~AudioReader();
    AudioReader(const AudioReader &) = delete;
    AudioReader &operator=(const AudioReader &) = delete;

    const AudioFormat &format() const { return m_format; }
    // Reads up to `maxFrames` interleaved frames into `out` (resized); returns the count,
    // 0 at the end. Throws AnalysisError when the data ends before the header says.
    std::int64_t read(std::vector<float> &out, std::int64_t maxFrames);

private:
    SNDFILE *m_file = nullptr;
    AudioFormat m_format;
    std::int64_t m_position = 0;
};

// For RIFF/WAVE files: whether the data chunk the header declares fits in the file.
// libsndfile quietly shortens a cut-off data chunk, so a truncated copy would otherwise be
// analysed as if it were whole.
bool wavDataChunkIsWhole(const std::string &path);

} // namespace km::analyzer
