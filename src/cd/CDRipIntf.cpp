#include "CDRipIntf.h"

#include "LocalPath.h"
#include "SectorMath.h"


#include <dlfcn.h>

#include <utility>

CDRipIntf::CDRipIntf(QString libraryPath) : m_libraryPath(std::move(libraryPath)) {}

CDRipIntf::~CDRipIntf()
{
    if (MCIDeviceOpen)
        CloseMCICDDevice();
    if (CDRipDLLHandle)
        dlclose(CDRipDLLHandle);
}

void CDRipIntf::start()
{
    CDRipOK = false;
    if (LoadCDRipDLL() && CR_Init(SettingsFileName) == 0)
        CDRipOK = true;
}

bool CDRipIntf::LoadCDRipDLL()
{
    if (CDRipDLLHandle)
        return true;
    // By path only: a bare name would let the loader's search path pick another library.
    CDRipDLLHandle = dlopen(LocalPath::encode(m_libraryPath).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!CDRipDLLHandle) {
        m_loadError = QString::fromLocal8Bit(dlerror());
        return false;
    }
#define KM_CDRIP_BIND(name, result, params, args, fail)                                            \
    bindings.name = reinterpret_cast<decltype(&::name)>(dlsym(CDRipDLLHandle, #name));
    CDRIP3_FUNCTIONS(KM_CDRIP_BIND)
#undef KM_CDRIP_BIND
    return true;
}

int CDRipIntf::boundCount() const
{
    int n = 0;
#define KM_CDRIP_COUNT(name, result, params, args, fail) n += bindings.name ? 1 : 0;
    CDRIP3_FUNCTIONS(KM_CDRIP_COUNT)
#undef KM_CDRIP_COUNT
    return n;
}

QString CDRipIntf::driveName(int index)
{
    const char *name = CR_GetCDROMIDByIndex(index);
    return name ? QString::fromLocal8Bit(name) : QString();
}

void CDRipIntf::SelectCDROM(int index)
{
    if (index > CR_GetNumCDROM() - 1 || index < 0)
        return;
    if (index == CR_GetActiveCDROM())
        return;
    CR_SetActiveCDROM(index);
    CloseMCICDDevice();
    if (index < MCICDDeviceCount())
        OpenMCICDDevice();
}

void CDRipIntf::OpenMCICDDevice()
{
    // No MCI devices on this platform (MCICDDeviceCount is 0), so there is never one to open.
    if (MCIDeviceOpen || CR_GetNumCDROM() == 0 || CR_GetActiveCDROM() + 1 > MCICDDeviceCount())
        return;
}

void CDRipIntf::CloseMCICDDevice()
{
    MCIDeviceOpen = false;
}

void CDRipIntf::MCILastTrackInfo(int &count, uint32_t &start, uint32_t &length) const
{
    count = 0;
    start = 0;
    length = 0;
}

int CDRipIntf::ReadDiscInfo(TDiscInfo &r)
{
    r.NumTracks = 0;
    if (!CR_IsMediaLoaded())
        return 6;
    if (CR_ReadToc() != 0)
        return 1;
    const int n = CR_GetNumTocEntries();
    // The record holds 100 entries: a longer table is refused, never written past the end.
    if (n < 1 || n > TDiscTracks::Size)
        return 1;

    // Filled into a copy, so a table found broken half-way leaves the last good read intact.
    TDiscInfo d = r;
    d.NumTracks = static_cast<int16_t>(n);
    d.AudioLengthMSF = 0;
    TTocEntry e{};
    if (CR_GetTocEntry2(n, &e) != 0 || e.StartSector < 0)
        return 1;
    int32_t last = e.StartSector - 1;
    d.LeadOutMSF = LBAToMSF(e.StartSector);
    for (int k = n - 1; k >= 0; --k) {
        e = TTocEntry{};
        // An entry that can't be read, or one that doesn't start before the next one, is a
        // broken table (an image cut short can give one): it has no lengths to give.
        if (CR_GetTocEntry2(k, &e) != 0 || e.StartSector < 0 || e.StartSector > last)
            return 1;
        TDiscTrack &t = d.Tracks[k + 1];
        const int32_t len = last - e.StartSector + 1;
        t.TrackNo = e.TrackNo;
        t.IsAudio = (e.Flags & CR_TOC_DATA_FLAG) ? 0 : 1;
        t.StartMSF = LBAToMSF(e.StartSector);
        t.LengthMSF = FramesToMSF(len);
        t.StartLBA = e.StartSector;
        t.LengthSectors = len;
        if (k > 0)
            last = e.StartSector - 1;
        if (k == 0)
            d.FirstTrack = e.TrackNo;
        if (k == n - 1)
            d.LastTrack = e.TrackNo;
        if (k == 0)
            d.FirstStartMSF = LBAToMSF(e.StartSector);
    }

    int mciCount = 0;
    uint32_t mciStart = 0, mciLength = 0;
    MCILastTrackInfo(mciCount, mciStart, mciLength);
    if (mciCount >= 1 && mciCount <= TDiscTracks::Size)
        d.Tracks[mciCount].LengthMSF = mciLength;

    d.EndMSF = AddMSF(d.Tracks[n].StartMSF, d.Tracks[n].LengthMSF);
    bool anyAudio = false, anyData = false;
    int32_t audioSum = 0;
    for (int i = 1; i <= n; ++i) {
        if (d.Tracks[i].IsAudio) {
            anyAudio = true;
            audioSum += d.Tracks[i].LengthSectors;
        } else {
            anyData = true;
        }
    }
    d.DiscType = anyAudio ? (anyData ? 2 : 1) : 0;
    if (d.DiscType != 0)
        d.AudioLengthMSF = FramesToMSF(audioSum);
    r = d;
    return 0;
}
