// shncheck SOURCE.shn DECODED.wav: exit 0 when the decoded WAV holds as many sample bytes as
// the WAV header stored inside the Shorten file announces, 1 when it holds fewer or more.
// ffmpeg decodes a cut Shorten file without any error (the stream just ends early), so the
// Shorten bridge needs this check to refuse a truncated file. A header without a usable
// size (version 0 streams, AIFF headers, a size of 0 or 0xFFFFFFFF) is not checked.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

Bytes readFile(const char *path, size_t limit)
{
    std::ifstream in(path, std::ios::binary);
    Bytes data;
    char buf[65536];
    while (in && data.size() < limit) {
        in.read(buf, sizeof buf);
        data.insert(data.end(), buf, buf + in.gcount());
    }
    return data;
}

// The Shorten bit reader: most significant bit first, Rice codes as the format defines.
class Bits
{
public:
    explicit Bits(const Bytes &d) : m_d(d) {}
    std::optional<uint32_t> bit()
    {
        if (m_pos / 8 >= m_d.size())
            return std::nullopt;
        const uint32_t b = (m_d[m_pos / 8] >> (7 - m_pos % 8)) & 1;
        ++m_pos;
        return b;
    }
    std::optional<uint32_t> bits(int n)
    {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) {
            const auto b = bit();
            if (!b)
                return std::nullopt;
            v = v << 1 | *b;
        }
        return v;
    }
    std::optional<uint32_t> uvar(int k)
    {
        uint32_t high = 0;
        for (;;) {
            const auto b = bit();
            if (!b || high > (1u << 24))
                return std::nullopt;
            if (*b)
                break;
            ++high;
        }
        const auto low = bits(k);
        if (!low)
            return std::nullopt;
        return high << k | *low;
    }
    std::optional<uint32_t> ulong()
    {
        const auto n = uvar(2);
        if (!n || *n > 32)
            return std::nullopt;
        return uvar(int(*n));
    }

private:
    const Bytes &m_d;
    size_t m_pos = 0;
};

uint32_t le32(const unsigned char *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The size of the "data" chunk of a RIFF WAV held in bytes; none when there is none.
std::optional<uint32_t> dataSize(const Bytes &wav)
{
    if (wav.size() < 12 || std::memcmp(wav.data(), "RIFF", 4) != 0 ||
        std::memcmp(wav.data() + 8, "WAVE", 4) != 0)
        return std::nullopt;
    size_t pos = 12;
    while (pos + 8 <= wav.size()) {
        const uint32_t size = le32(&wav[pos + 4]);
        if (std::memcmp(&wav[pos], "data", 4) == 0)
            return size;
        pos += 8 + size_t(size) + (size & 1);
    }
    return std::nullopt;
}

// The same for a WAV file, reading only its chunk headers.
std::optional<uint32_t> fileDataSize(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    unsigned char head[12];
    if (!in.read(reinterpret_cast<char *>(head), 12) || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0)
        return std::nullopt;
    unsigned char chunk[8];
    while (in.read(reinterpret_cast<char *>(chunk), 8)) {
        const uint32_t size = le32(chunk + 4);
        if (std::memcmp(chunk, "data", 4) == 0)
            return size;
        in.seekg(std::streamoff(size) + (size & 1), std::ios::cur);
    }
    return std::nullopt;
}

std::optional<uint32_t> announcedSize(const Bytes &shn)
{
    if (shn.size() < 5 || std::memcmp(shn.data(), "ajkg", 4) != 0 || shn[4] == 0)
        return std::nullopt;
    const Bytes rest(shn.begin() + 5, shn.end());
    Bits in(rest);
    for (int i = 0; i < 5; ++i) // type, channels, block size, LPC order, means
        if (!in.ulong())
            return std::nullopt;
    const auto skip = in.ulong();
    if (!skip || !in.bits(int(8 * std::min<uint32_t>(*skip, 1u << 20))))
        return std::nullopt;
    const auto cmd = in.uvar(2);
    const auto len = in.uvar(5);
    if (!cmd || *cmd != 9 || !len) // FN_VERBATIM first
        return std::nullopt;
    Bytes header;
    for (uint32_t i = 0; i < *len; ++i) {
        const auto b = in.uvar(8);
        if (!b)
            return std::nullopt;
        header.push_back((unsigned char)*b);
    }
    const auto size = dataSize(header);
    if (!size || *size == 0 || *size == 0xFFFFFFFFu)
        return std::nullopt;
    return size;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: shncheck source.shn decoded.wav\n");
        return 2;
    }
    const auto expected = announcedSize(readFile(argv[1], 1 << 22));
    if (!expected)
        return 0;
    const auto decoded = fileDataSize(argv[2]);
    if (decoded && *decoded == *expected)
        return 0;
    std::fprintf(stderr, "shncheck: %s holds fewer samples than it announces\n", argv[1]);
    return 1;
}
