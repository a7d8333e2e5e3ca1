/*
 * Opens a sound file, refuses what the analysis cannot use, and hands out interleaved float frames
 * block by block. The constructor looks at the path first, then at what libsndfile reads from the
 * header, then at the sample format, and for WAV files at the declared data length against the
 * bytes on disk. The format is filled in once these checks pass. read() then keeps a running
 * position, which tells a normal end from data that stops early.
 */
#include "AudioReader.h"

#include "AnalysisError.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

namespace km::analyzer {

namespace {

// Widening each byte before the shift matters: a plain unsigned char becomes a signed int, which a
// byte of 0x80 or more shifted by 24 would overflow.
std::uint32_t le32(const unsigned char *p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// Sample step for the subtypes we analyse; 0 for the ones we refuse.
double lsbOf(int subtype, bool &floating)
{
    floating = false;
    switch (subtype) {
    case SF_FORMAT_PCM_16:
        return std::ldexp(1.0, -15);
    case SF_FORMAT_PCM_24:
        return std::ldexp(1.0, -23);
    case SF_FORMAT_PCM_32:
        return std::ldexp(1.0, -31);
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
        floating = true;
        // Float spacing just below full scale is 2^-24, so that stands in for a fixed step;
        // doubles share it because read() delivers floats.
        return std::ldexp(1.0, -24);
    default:
        return 0;
    }
}

} // namespace

bool wavDataChunkIsWhole(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    unsigned char head[12];
    if (!in.read(reinterpret_cast<char *>(head), 12))
        return false;
    if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
        return true; // not a RIFF file: libsndfile's own checks apply
    in.seekg(0, std::ios::end);
    const auto fileSize = static_cast<std::uint64_t>(in.tellg());
    std::uint64_t pos = 12;
    while (pos + 8 <= fileSize) {
        in.seekg(static_cast<std::streamoff>(pos));
        unsigned char chunk[8];
        if (!in.read(reinterpret_cast<char *>(chunk), 8))
            return false;
        const std::uint64_t size = le32(chunk + 4);
        if (std::memcmp(chunk, "data", 4) == 0) {
            // Writers that stream to a pipe leave 0 or 0xFFFFFFFF: the size is unknown.
            if (size == 0 || size == 0xFFFFFFFFu)
                return true;
            // With the chunk header at byte 36 and a size of 1000, the file needs at least 1044
            // bytes; trailing chunks may follow.
            return pos + 8 + size <= fileSize;
        }
        // Chunks are padded to an even length and the pad byte is not counted in the size: a size
        // of 5 advances by 14. The 64-bit position cannot wrap on a 32-bit size.
        pos += 8 + size + (size & 1);
    }
    return false; // no data chunk at all
}

AudioReader::AudioReader(const std::string &path)
{
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0)
        throw AnalysisError("the file cannot be opened", "cannot open '" + path + "': " + std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        throw AnalysisError("the file cannot be opened", "'" + path + "' is not a regular file");
    if (st.st_size == 0)
        throw AnalysisError("the file is empty", "'" + path + "' is empty");

    SF_INFO info{};
    m_file = sf_open(path.c_str(), SFM_READ, &info);
    if (!m_file)
        throw AnalysisError("the file is not readable audio",
                            "'" + path + "' is not readable audio: " + sf_strerror(nullptr));
    const int subtype = info.format & SF_FORMAT_SUBMASK;
    bool floating = false;
    const double lsb = lsbOf(subtype, floating);
    if (lsb == 0 || info.channels < 1 || info.channels > 2) {
        // A constructor that throws never gets its destructor run, so the handle has to be closed
        // here.
        sf_close(m_file);
        m_file = nullptr;
        throw AnalysisError("unsupported sample format",
                            "'" + path + "': only 16-, 24- and 32-bit integer or float samples, "
                                         "mono or stereo, are analysed");
    }
    const int major = info.format & SF_FORMAT_TYPEMASK;
    if ((major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX) && !wavDataChunkIsWhole(path)) {
        sf_close(m_file);
        m_file = nullptr;
        throw AnalysisError("the file is truncated", "'" + path + "' ends before its data chunk does");
    }
    m_format.sampleRate = info.samplerate;
    m_format.channels = info.channels;
    m_format.frames = info.frames;
    m_format.lsb = lsb;
    m_format.floatingPoint = floating;
}

AudioReader::~AudioReader()
{
    if (m_file)
        sf_close(m_file);
}

std::int64_t AudioReader::read(std::vector<float> &out, std::int64_t maxFrames)
{
    out.resize(static_cast<std::size_t>(maxFrames * m_format.channels));
    const sf_count_t got = sf_readf_float(m_file, out.data(), maxFrames);
    // Zero frames is the normal end only once the declared count is reached. A short but non-empty
    // read passes unless libsndfile has flagged an error.
    if (got < 0 || (got == 0 && m_position < m_format.frames) || sf_error(m_file) != SF_ERR_NO_ERROR)
        throw AnalysisError("the file is corrupt", std::string("read error: ") + sf_strerror(m_file));
    m_position += got;
    // Trims the block to what was read, so a caller that walks the whole vector meets no leftover
    // samples; at the end it is empty.
    out.resize(static_cast<std::size_t>(got * m_format.channels));
    return got;
}

} // namespace km::analyzer
