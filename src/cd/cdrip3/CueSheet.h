#pragma once
// A disc image described by a CUE sheet: the files its FILE lines name (relative to the
// sheet's folder), laid one after the other as the disc, and its tracks' start sectors.
//
// libcdio 2.1 reads the BIN named after the sheet itself, whatever the FILE line says, and
// takes each INDEX as a position on the disc, not in its file, so a sheet with one file per
// track reads every track as starting at 0. The sheets users have, from ripping programs,
// are of those two kinds, so the library reads them here, with no further help.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cue {

struct Track
{
    uint8_t number = 0;
    bool audio = true;
    int32_t start = 0; // the disc sector of its INDEX 01
};

class Image
{
public:
    // The image of that sheet with its files open, or none when the sheet can't be read, a
    // file it names is missing or not a regular file, or a file's type or a track's mode is
    // one this reader does not know (BINARY and WAVE files, 16-bit stereo 44.1 kHz, are).
    static std::unique_ptr<Image> open(const std::string &sheet);
    ~Image();
    Image(const Image &) = delete;
    Image &operator=(const Image &) = delete;

    const std::vector<Track> &tracks() const { return m_tracks; }
    int32_t leadOut() const { return m_leadOut; }

    // Copies count audio sectors (2352 bytes each) from first on into buffer. A sector its
    // file no longer holds (it shrank, or the read failed) is delivered as silence and makes
    // the result Unreadable; Failed when a sector is not on the disc or is a data sector of
    // another size.
    enum Result
    {
        Read,
        Unreadable,
        Failed
    };
    Result read(int32_t first, int32_t count, uint8_t *buffer) const;

    // Where the disc's sectors come from: a run of sectors of one file from a byte offset on,
    // or of silence (file -1: a PREGAP the sheet asks for but no file holds).
    struct Extent
    {
        int32_t first = 0;
        int32_t count = 0;
        int file = -1;
        int64_t offset = 0;
        int64_t end = 0; // where the file's audio ends: a last sector cut short reads as zeros
        int sectorBytes = 2352;
    };

private:
    Image() = default;
    std::vector<int> m_files; // descriptors
    std::vector<Extent> m_extents;
    std::vector<Track> m_tracks;
    int32_t m_leadOut = 0;
    friend struct Builder;
};

} // namespace cue
