#include "CueSheet.h"
#include "Text.h"
#include "WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>

namespace cue {

namespace {

using cdrip3::trimmed;
using cdrip3::upper;

constexpr int AudioSectorBytes = 2352;
constexpr off_t MaxSheetBytes = 1 << 20; // a sheet of 99 tracks with CD-Text is a few KiB
constexpr size_t MaxFiles = 200;
constexpr int MaxWaveChunks = 64;

struct SheetFile
{
    std::string path;
    bool wave = false;
};

struct SheetTrack
{
    int number = 0;
    int sectorBytes = AudioSectorBytes;
    bool audio = true;
    int32_t pregap = 0;
    int firstFile = -1; // where its data begins: its first INDEX
    int32_t firstSector = 0;
    int startFile = -1; // its INDEX 01
    int32_t startSector = 0;
};

struct Sheet
{
    std::vector<SheetFile> files;
    std::vector<SheetTrack> tracks;
};

// Reads a whole file of at most limit bytes; only a regular file, and never waits on one
// that is a pipe or a device.
std::optional<std::string> readSmallFile(const std::string &path, off_t limit)
{
    WholeFile::Result file = WholeFile::read(path.c_str(), limit);
    if (file.outcome != WholeFile::Outcome::Read)
        return std::nullopt;
    return std::move(file.bytes);
}

// "mm:ss:ff", 75 frames a second.
std::optional<int32_t> parseMsf(const std::string &s)
{
    int m = 0, sec = 0, f = 0;
    char end = 0;
    if (std::sscanf(s.c_str(), "%3d:%2d:%2d%c", &m, &sec, &f, &end) != 3 || m < 0 || sec < 0 ||
        sec > 59 || f < 0 || f > 74)
        return std::nullopt;
    return (m * 60 + sec) * 75 + f;
}

std::optional<int> parseNumber(const std::string &s, int max)
{
    if (s.empty() || s.size() > 2 || !std::all_of(s.begin(), s.end(), ::isdigit))
        return std::nullopt;
    const int n = std::stoi(s);
    return n <= max ? std::optional<int>(n) : std::nullopt;
}

// Bytes a sector of each track mode takes in its file.
std::optional<std::pair<int, bool>> modeSize(const std::string &mode)
{
    struct Mode
    {
        const char *name;
        int bytes;
    };
    static const Mode modes[] = {{"MODE1/2048", 2048}, {"MODE1/2352", 2352}, {"MODE2/2048", 2048},
                                 {"MODE2/2324", 2324}, {"MODE2/2336", 2336}, {"MODE2/2352", 2352},
                                 {"CDI/2336", 2336},   {"CDI/2352", 2352},   {"CDG", 2448}};
    if (mode == "AUDIO")
        return std::pair(AudioSectorBytes, true);
    for (const Mode &m : modes)
        if (mode == m.name)
            return std::pair(m.bytes, false);
    return std::nullopt;
}

// A FILE line's name, found in the sheet's folder. A name that would lead out of it (an
// absolute path, a drive letter, "..") is taken by its last part, as the sheets of ripping
// programs often carry the full path of the machine they were made on.
std::string resolve(const std::string &folder, std::string name)
{
    std::replace(name.begin(), name.end(), '\\', '/');
    bool outside = name.empty() || name[0] == '/' || (name.size() > 1 && name[1] == ':');
    size_t from = 0;
    while (!outside && from <= name.size()) {
        const size_t slash = std::min(name.find('/', from), name.size());
        outside = name.compare(from, slash - from, "..") == 0;
        from = slash + 1;
    }
    if (outside)
        name = name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1);
    return name.empty() ? std::string() : folder + name;
}

std::optional<Sheet> parseSheet(const std::string &text, const std::string &folder)
{
    Sheet sheet;
    size_t pos = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (pos < text.size()) {
        const size_t nl = std::min(text.find('\n', pos), text.size());
        const std::string line = trimmed(text.substr(pos, nl - pos));
        pos = nl + 1;
        const size_t gap = line.find_first_of(" \t");
        const std::string keyword = upper(line.substr(0, gap));
        const std::string rest =
            gap == std::string::npos ? std::string() : trimmed(line.substr(gap));
        if (keyword == "FILE") {
            const size_t typeGap = rest.find_last_of(" \t");
            if (typeGap == std::string::npos || sheet.files.size() == MaxFiles)
                return std::nullopt;
            const std::string type = upper(rest.substr(typeGap + 1));
            std::string name = trimmed(rest.substr(0, typeGap));
            if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
                name = name.substr(1, name.size() - 2);
            if (type != "BINARY" && type != "WAVE")
                return std::nullopt; // MOTOROLA (swapped), AIFF, MP3: not read here
            SheetFile f{resolve(folder, name), type == "WAVE"};
            if (f.path.empty())
                return std::nullopt;
            sheet.files.push_back(std::move(f));
        } else if (keyword == "TRACK") {
            const size_t g = rest.find_first_of(" \t");
            const auto number = parseNumber(rest.substr(0, g), 99);
            const auto mode =
                modeSize(upper(g == std::string::npos ? std::string() : trimmed(rest.substr(g))));
            if (sheet.files.empty() || !number || *number < 1 || !mode ||
                (!sheet.tracks.empty() && *number <= sheet.tracks.back().number))
                return std::nullopt;
            SheetTrack t;
            t.number = *number;
            t.sectorBytes = mode->first;
            t.audio = mode->second;
            sheet.tracks.push_back(t);
        } else if (keyword == "INDEX") {
            const size_t g = rest.find_first_of(" \t");
            const auto number = parseNumber(rest.substr(0, g), 99);
            const auto at =
                parseMsf(g == std::string::npos ? std::string() : trimmed(rest.substr(g)));
            if (sheet.tracks.empty() || !number || !at)
                return std::nullopt;
            SheetTrack &t = sheet.tracks.back();
            const int file = int(sheet.files.size()) - 1;
            if (t.firstFile < 0) {
                t.firstFile = file;
                t.firstSector = *at;
            }
            if (*number == 1 && t.startFile < 0) {
                t.startFile = file;
                t.startSector = *at;
            }
        } else if (keyword == "PREGAP") {
            const auto length = parseMsf(rest);
            if (sheet.tracks.empty() || !length || sheet.tracks.back().firstFile >= 0)
                return std::nullopt;
            sheet.tracks.back().pregap = *length;
        }
        // POSTGAP's silence is left out: it adds nothing to any track's audio. CATALOG,
        // CDTEXTFILE, FLAGS, ISRC, PERFORMER, REM, SONGWRITER and TITLE say nothing of the
        // layout.
    }
    if (sheet.tracks.empty())
        return std::nullopt;
    // Every track has its start, and the positions in each file go forwards.
    int file = 0;
    int32_t sector = 0;
    for (const SheetTrack &t : sheet.tracks) {
        if (t.startFile < 0 || t.firstFile < file ||
            (t.firstFile == file && t.firstSector < sector) || t.startFile < t.firstFile ||
            (t.startFile == t.firstFile && t.startSector < t.firstSector))
            return std::nullopt;
        file = t.startFile;
        sector = t.startSector;
    }
    return sheet;
}

uint32_t le32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t le16(const uint8_t *p)
{
    return uint16_t(p[0] | p[1] << 8);
}

bool preadAll(int fd, uint8_t *buffer, size_t bytes, int64_t offset)
{
    size_t got = 0;
    while (got < bytes) {
        const ssize_t n = ::pread(fd, buffer + got, bytes - got, off_t(offset + int64_t(got)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += size_t(n);
    }
    return true;
}

// The audio of a RIFF WAVE file: its "data" chunk, after a "fmt " chunk that says CD audio.
// A data size beyond the file's end (a writer that never came back to fill it in) means the
// rest of the file.
std::optional<std::pair<int64_t, int64_t>> waveAudio(int fd, int64_t fileSize)
{
    uint8_t head[12];
    if (!preadAll(fd, head, sizeof head, 0) || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0)
        return std::nullopt;
    bool cdFormat = false;
    int64_t pos = 12;
    for (int i = 0; i < MaxWaveChunks && pos + 8 <= fileSize; ++i) {
        uint8_t chunk[8];
        if (!preadAll(fd, chunk, sizeof chunk, pos))
            return std::nullopt;
        const int64_t size = le32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            uint8_t fmt[26] = {};
            if (size < 16 ||
                !preadAll(fd, fmt, size_t(std::min<int64_t>(size, sizeof fmt)), pos + 8))
                return std::nullopt;
            const uint16_t tag = le16(fmt);
            const bool pcm = tag == 1 || (tag == 0xFFFE && size >= 26 && le16(fmt + 24) == 1);
            cdFormat = pcm && le16(fmt + 2) == 2 && le32(fmt + 4) == 44100 && le16(fmt + 12) == 4 &&
                       le16(fmt + 14) == 16;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!cdFormat)
                return std::nullopt;
            const int64_t begin = pos + 8;
            return std::pair(begin, std::min(begin + size, fileSize));
        }
        pos += 8 + size + (size & 1);
    }
    return std::nullopt;
}

} // namespace

struct Builder
{
    // Lays the files one after the other. Within a file the data from one track's first
    // INDEX to the next track's belongs to the first of them, in that track's sector size;
    // data before a file's first INDEX belongs to the track the file before ended with.
    static std::unique_ptr<Image> build(const Sheet &sheet)
    {
        std::unique_ptr<Image> image(new Image);
        struct Audio
        {
            int64_t begin, end;
        };
        std::vector<Audio> audio;
        for (const SheetFile &f : sheet.files) {
            const int fd = ::open(f.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
            if (fd < 0)
                return nullptr;
            image->m_files.push_back(fd);
            struct stat st
            {
            };
            if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
                return nullptr;
            if (!f.wave) {
                audio.push_back({0, st.st_size});
            } else if (const auto range = waveAudio(fd, st.st_size)) {
                audio.push_back({range->first, range->second});
            } else {
                return nullptr;
            }
        }

        struct Segment
        {
            int32_t sector; // in the file
            size_t track;
            bool begins; // the track's data begins here
        };
        int64_t lsn = 0;
        std::optional<size_t> carried;
        std::vector<int64_t> starts(sheet.tracks.size(), -1);
        for (size_t f = 0; f < sheet.files.size(); ++f) {
            std::vector<Segment> segments;
            for (size_t t = 0; t < sheet.tracks.size(); ++t)
                if (sheet.tracks[t].firstFile == int(f))
                    segments.push_back({sheet.tracks[t].firstSector, t, true});
            if (segments.empty() || segments.front().sector > 0) {
                if (!carried && segments.empty())
                    return nullptr; // a file no track reaches
                segments.insert(segments.begin(),
                                {0, carried ? *carried : segments.front().track, false});
            }
            int64_t offset = audio[f].begin;
            for (size_t i = 0; i < segments.size(); ++i) {
                const Segment &s = segments[i];
                const SheetTrack &track = sheet.tracks[s.track];
                if (s.begins && track.pregap > 0) {
                    image->m_extents.push_back(
                        {int32_t(lsn), track.pregap, -1, 0, 0, AudioSectorBytes});
                    lsn += track.pregap;
                }
                int64_t count = 0;
                if (i + 1 < segments.size())
                    count = segments[i + 1].sector - s.sector;
                else if (audio[f].end > offset)
                    count = (audio[f].end - offset + track.sectorBytes - 1) / track.sectorBytes;
                if (track.startFile == int(f) && track.startSector >= s.sector &&
                    (i + 1 == segments.size() || track.startSector < segments[i + 1].sector))
                    starts[s.track] = lsn + (track.startSector - s.sector);
                if (lsn + count > INT32_MAX)
                    return nullptr;
                image->m_extents.push_back({int32_t(lsn), int32_t(count), int(f), offset,
                                            audio[f].end, track.sectorBytes});
                lsn += count;
                offset += count * track.sectorBytes;
            }
            carried = segments.back().track;
        }
        image->m_leadOut = int32_t(lsn);
        for (size_t t = 0; t < sheet.tracks.size(); ++t) {
            // A start beyond the files' end stays as the sheet gives it: the table of
            // contents shows it after the lead-out, as a disc cut short.
            if (starts[t] < 0 || starts[t] > INT32_MAX)
                return nullptr;
            image->m_tracks.push_back(
                {uint8_t(sheet.tracks[t].number), sheet.tracks[t].audio, int32_t(starts[t])});
        }
        return image;
    }
};

std::unique_ptr<Image> Image::open(const std::string &sheetPath)
{
    const auto text = readSmallFile(sheetPath, MaxSheetBytes);
    if (!text)
        return nullptr;
    const auto slash = sheetPath.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : sheetPath.substr(0, slash + 1);
    const auto sheet = parseSheet(*text, folder);
    return sheet ? Builder::build(*sheet) : nullptr;
}

Image::~Image()
{
    for (int fd : m_files)
        ::close(fd);
}

Image::Result Image::read(int32_t first, int32_t count, uint8_t *buffer) const
{
    if (first < 0 || count < 0 || int64_t(first) + count > m_leadOut)
        return Failed;
    Result result = Read;
    while (count > 0) {
        auto e = std::upper_bound(m_extents.begin(), m_extents.end(), first,
                                  [](int32_t lsn, const Extent &x) { return lsn < x.first; });
        if (e == m_extents.begin())
            return Failed;
        --e;
        if (e->sectorBytes != AudioSectorBytes || first >= e->first + e->count)
            return Failed;
        const int32_t n = std::min(count, e->first + e->count - first);
        const size_t bytes = size_t(n) * AudioSectorBytes;
        std::memset(buffer, 0, bytes);
        if (e->file >= 0) {
            const int64_t from = e->offset + int64_t(first - e->first) * AudioSectorBytes;
            const int64_t available = std::clamp<int64_t>(e->end - from, 0, int64_t(bytes));
            if (!preadAll(m_files[size_t(e->file)], buffer, size_t(available), from))
                result = Unreadable;
        }
        buffer += bytes;
        first += n;
        count -= n;
    }
    return result;
}

} // namespace cue
