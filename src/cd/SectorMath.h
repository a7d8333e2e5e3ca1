#pragma once
// Disc positions: packed minute-second-frame values (minutes in bits 16-23, seconds in bits
// 8-15, frames in bits 0-7), frame counts (75 a second) and sector addresses (the frame
// count of a position less the 150 frames of the lead-in, so 00:02:00 is sector 0).
// A position includes the lead-in offset; a length does not.

#include <cstdint>

namespace cd {
constexpr int32_t FramesPerSecond = 75;
constexpr int32_t FramesPerMinute = 4500;
constexpr int32_t LeadInFrames = 150;
} // namespace cd

struct UnpackedMSF
{
    uint32_t minutes = 0;
    uint32_t seconds = 0;
    uint32_t frames = 0;
};

constexpr UnpackedMSF UnpackMSF(uint32_t msf)
{
    return {(msf >> 16) & 0xFF, (msf >> 8) & 0xFF, msf & 0xFF};
}

constexpr int32_t MSFToFrames(uint32_t msf)
{
    const UnpackedMSF u = UnpackMSF(msf);
    return static_cast<int32_t>(u.minutes * cd::FramesPerMinute + u.seconds * cd::FramesPerSecond +
                                u.frames);
}

constexpr int32_t MSFToLBA(uint32_t msf)
{
    return MSFToFrames(msf) - cd::LeadInFrames;
}

// A frame count as a packed length; no offset. Counts below 0 have no packed form and give 0.
constexpr uint32_t FramesToMSF(int32_t frames)
{
    if (frames < 0)
        return 0;
    const auto f = static_cast<uint32_t>(frames);
    return (f / cd::FramesPerMinute) << 16 | ((f / cd::FramesPerSecond) % 60) << 8 |
           (f % cd::FramesPerSecond);
}

// A sector address as a packed position. The frames come from the count with the lead-in
// (the same value as the address's own for every address from 0 up), so the addresses -150
// to -1 of a first track's pregap get their true positions 00:00:00 to 00:01:74.
constexpr uint32_t LBAToMSF(int32_t lba)
{
    return FramesToMSF(lba + cd::LeadInFrames);
}

// The position that lies the length `length` after the position `position`.
constexpr uint32_t AddMSF(uint32_t position, uint32_t length)
{
    return LBAToMSF(MSFToLBA(position) + MSFToFrames(length));
}
