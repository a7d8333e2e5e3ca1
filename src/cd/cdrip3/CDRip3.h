#pragma once
// CDRip3.dll: the CD ripping library the program loads at start. It lists the CD drives
// (the system's drives, then the disc images its settings file names), reads tables of
// contents and rips audio sectors through cdparanoia's verification (the images of CUE
// sheets straight from their files).
//
// The 46 functions have C linkage and fixed names; the program binds them by name.
// CDRIP3_FUNCTIONS is the one list of them: the library declares and defines them from it,
// the program builds its bindings from it. Each row gives the name, the result type, the
// parameters, the argument names and the result of a call that cannot be made (an empty
// binding): a failure code, "no", "nothing" or an empty text.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Results of the functions that report success.
enum
{
    CR_OK = 0,
    CR_ERROR = 1,        // the call failed
    CR_NOT_READY = 2,    // no drive, no disc or no table of contents
    CR_READ_ERROR = 3,   // CR_RipChunk: a chunk delivered, but with sectors that failed to read
    CR_RIP_FINISHED = 4, // CR_RipChunk: the range is done, nothing delivered
    CR_NOT_SUPPORTED = 5 // a function this library offers only by name
};

enum
{
    CR_SECTOR_BYTES = 2352,
    CR_TOC_DATA_FLAG = 0x04
};

// One entry of the table of contents; the entry after the last track is the lead-out.
typedef struct TTocEntry
{
    int32_t StartSector; // sector address, 0 = the position 00:02:00
    uint8_t Flags;       // bit 2 set: a data track
    uint8_t TrackNo;
    uint8_t Reserved[2];
} TTocEntry;

// The parameters of the active drive. The program sets three of them before a rip.
typedef struct TCDROMParams
{
    char DriveName[256]; // the drive's display name (read only)
    int32_t DriveIndex;  // read only
    int32_t IsImage;     // 1: a disc image, 0: a system drive (read only)
    int32_t ReadRetries; // attempts on a sector that fails to read, 1 to 1000
    int32_t Reserved1[4];
    int32_t Speed; // drive speed factor; -1: the drive's fastest (images ignore it)
    int32_t Reserved2[16];
    int32_t Verify;       // 1: overlapped reads with cdparanoia's verification, 0: plain reads
    int32_t ChunkSectors; // sectors per CR_RipChunk, 1 to 1000
} TCDROMParams;

#ifdef __cplusplus
static_assert(sizeof(TTocEntry) == 8, "TTocEntry is 8 bytes");
static_assert(offsetof(TTocEntry, StartSector) == 0 && offsetof(TTocEntry, Flags) == 4 &&
                  offsetof(TTocEntry, TrackNo) == 5,
              "TTocEntry layout");
static_assert(sizeof(TCDROMParams) == 360, "TCDROMParams is 360 bytes");
static_assert(offsetof(TCDROMParams, Speed) == 284, "Speed at offset 284");
static_assert(offsetof(TCDROMParams, Verify) == 352, "Verify at offset 352");
static_assert(offsetof(TCDROMParams, ChunkSectors) == 356, "ChunkSectors at offset 356");
#endif

// X(name, result type, (parameters), (arguments), result of a call that cannot be made)
#define CDRIP3_FUNCTIONS(X) CDRIP3_WORKING_FUNCTIONS(X) CDRIP3_NAME_ONLY_FUNCTIONS(X)

// The functions the library does the work of.
#define CDRIP3_WORKING_FUNCTIONS(X)                                                                \
    X(CR_Init, int32_t, (const char *iniFile), (iniFile), CR_ERROR)                                \
    X(CR_GetCDRipVersion, int32_t, (void), (), 0)                                                  \
    X(CR_GetNumCDROM, int32_t, (void), (), 0)                                                      \
    X(CR_GetActiveCDROM, int32_t, (void), (), -1)                                                  \
    X(CR_SetActiveCDROM, void, (int32_t index), (index), )                                         \
    X(CR_GetCDROMIDByIndex, const char *, (int32_t index), (index), "")                            \
    X(CR_IsMediaLoaded, uint8_t, (void), (), 0)                                                    \
    X(CR_ReadToc, int32_t, (void), (), CR_ERROR)                                                   \
    X(CR_GetNumTocEntries, int32_t, (void), (), 0)                                                 \
    X(CR_GetTocEntry2, int32_t, (int32_t index, TTocEntry * entry), (index, entry), CR_ERROR)      \
    X(CR_EjectCD, void, (int32_t open), (open), )                                                  \
    X(CR_StopPlayTrack, void, (void), (), )                                                        \
    X(CR_GetCDROMParameters, int32_t, (TCDROMParams * params), (params), CR_ERROR)                 \
    X(CR_SetCDROMParameters, int32_t, (const TCDROMParams *params), (params), CR_ERROR)            \
    X(CR_OpenRipper, int32_t, (int32_t * bufferBytes, int32_t first, int32_t last),                \
      (bufferBytes, first, last), CR_ERROR)                                                        \
    X(CR_RipChunk, int32_t, (uint8_t * buffer, int32_t * bytes, int32_t * abort),                  \
      (buffer, bytes, abort), CR_ERROR)                                                            \
    X(CR_GetPercentCompleted, int32_t, (void), (), 0)                                              \
    X(CR_CloseRipper, int32_t, (void), (), CR_ERROR)

// Offered by name only: each does nothing and gives the result in its row ("not supported",
// "no" or 0).
#define CDRIP3_NAME_ONLY_FUNCTIONS(X)                                                              \
    X(CR_GetCDROMID, int32_t, (void), (), CR_NOT_SUPPORTED)                                        \
    X(CR_SelectCDROMType, int32_t, (int32_t type), (type), CR_NOT_SUPPORTED)                       \
    X(CR_GetCDROMType, int32_t, (void), (), CR_NOT_SUPPORTED)                                      \
    X(CR_IsMMC, uint8_t, (void), (), 0)                                                            \
    X(CR_GetPeakValue, int32_t, (void), (), 0)                                                     \
    X(CR_GetNumberOfJitterErrors, int32_t, (void), (), 0)                                          \
    X(CR_GetJitterPosition, int32_t, (void), (), 0)                                                \
    X(CR_GetLastJitterErrorPosition, int32_t, (void), (), 0)                                       \
    X(CR_NormalizeChunk, int32_t, (uint8_t * buffer, int32_t bytes, double factor),                \
      (buffer, bytes, factor), CR_NOT_SUPPORTED)                                                   \
    X(CR_LoadSettings, int32_t, (void), (), CR_NOT_SUPPORTED)                                      \
    X(CR_SaveSettings, int32_t, (void), (), CR_NOT_SUPPORTED)                                      \
    X(CR_GetTocEntry, int32_t, (int32_t index, TTocEntry * entry), (index, entry),                 \
      CR_NOT_SUPPORTED)                                                                            \
    X(CR_GetSenseKey, int32_t, (void), (), CR_NOT_SUPPORTED)                                       \
    X(CR_GetSenseKey2, int32_t, (void), (), CR_NOT_SUPPORTED)                                      \
    X(CR_IsUnitReady, uint8_t, (void), (), 0)                                                      \
    X(CR_LockCD, int32_t, (int32_t lock), (lock), CR_NOT_SUPPORTED)                                \
    X(CR_DriveStatus, int32_t, (void), (), CR_NOT_SUPPORTED)                                       \
    X(CR_IsAudioPlaying, uint8_t, (void), (), 0)                                                   \
    X(CR_PlayTrack, int32_t, (int32_t track), (track), CR_NOT_SUPPORTED)                           \
    X(CR_PlaySection, int32_t, (int32_t first, int32_t last), (first, last), CR_NOT_SUPPORTED)     \
    X(CR_GetPlayPosition, int32_t, (int32_t * position), (position), CR_NOT_SUPPORTED)             \
    X(CR_SetPlayPosition, int32_t, (int32_t position), (position), CR_NOT_SUPPORTED)               \
    X(CR_PauseCD, int32_t, (int32_t pause), (pause), CR_NOT_SUPPORTED)                             \
    X(CR_GetSubChannelTrackInfo, int32_t, (int32_t * track, int32_t * index), (track, index),      \
      CR_NOT_SUPPORTED)                                                                            \
    X(CR_ReadCDText, int32_t, (char *text, int32_t size), (text, size), CR_NOT_SUPPORTED)          \
    X(CR_GetTransportLayer, int32_t, (void), (), CR_NOT_SUPPORTED)                                 \
    X(CR_SetTransportLayer, int32_t, (int32_t layer), (layer), CR_NOT_SUPPORTED)                   \
    X(CR_ScanForC2Errors, int32_t, (int32_t first, int32_t count, int32_t * errors),               \
      (first, count, errors), CR_NOT_SUPPORTED)

#define CDRIP3_DECLARE(name, result, params, args, fail) result name params;
CDRIP3_FUNCTIONS(CDRIP3_DECLARE)
#undef CDRIP3_DECLARE

#ifdef __cplusplus
}
#endif
