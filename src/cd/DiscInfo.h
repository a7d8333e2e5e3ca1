#pragma once
// The disc record: what a table of contents tells about a disc's tracks, as CDRipIntf
// reads it. Tracks are numbered 1 to 100: table entry k (counted from 0) is Tracks[k + 1].

#include <array>
#include <cstdint>
#include <stdexcept>

struct TDiscTrack
{
    uint8_t TrackNo = 0;    // the disc's own track number
    uint8_t IsAudio = 0;    // 1 audio, 0 data
    uint32_t StartMSF = 0;  // packed position
    uint32_t LengthMSF = 0; // packed length
    int32_t StartLBA = 0;   // first sector
    int32_t LengthSectors = 0;
};

// 100 entries addressed 1 to 100; any other index is refused rather than read or written
// past the record.
class TDiscTracks
{
public:
    static constexpr int Size = 100;
    TDiscTrack &operator[](int i) { return m_tracks.at(index(i)); }
    const TDiscTrack &operator[](int i) const { return m_tracks.at(index(i)); }

private:
    static size_t index(int i)
    {
        if (i < 1 || i > Size)
            throw std::out_of_range("disc track index out of range");
        return static_cast<size_t>(i - 1);
    }
    std::array<TDiscTrack, Size> m_tracks{};
};

struct TDiscInfo
{
    uint16_t DiscType = 0;       // 0 no audio track, 1 audio only, 2 audio and data
    uint16_t FirstTrack = 0;     // TrackNo of the first entry
    uint16_t LastTrack = 0;      // TrackNo of the last entry
    int16_t NumTracks = 0;       // entries without the lead-out; 0 = nothing read
    uint32_t FirstStartMSF = 0;  // start of the first entry
    uint32_t EndMSF = 0;         // end of the last entry: its start plus its length
    uint32_t AudioLengthMSF = 0; // total length of the audio entries
    uint32_t LeadOutMSF = 0;     // start of the lead-out
    TDiscTracks Tracks;
};
