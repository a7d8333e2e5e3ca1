#pragma once
// The program's one door to the CD ripping library CDRip3.dll: loads it by path and binds
// its 46 functions, keeps the ready flag, makes a drive the active one and reads a disc's
// table of contents into a TDiscInfo. Every call goes through a binding that may be empty
// (a library without that name): such a call does nothing and gives the function's
// failure result, never a jump to null. Everything here runs on the main thread.

#include "CDRip3.h"
#include "DiscInfo.h"

#include <QString>

#include <functional>

class CDRipIntf
{
public:
    // The library file in the program folder; the Windows name "CDRIP3.DLL" is this file.
    static constexpr const char *LibraryFileName = "CDRip3.dll";
    static constexpr const char *SettingsFileName = "CDRipper.ini";

    // libraryPath: the library to load, normally AppDir + LibraryFileName.
    explicit CDRipIntf(QString libraryPath);
    ~CDRipIntf(); // frees the library
    CDRipIntf(const CDRipIntf &) = delete;
    CDRipIntf &operator=(const CDRipIntf &) = delete;

    // Program start: CDRipOK := the library loaded and CR_Init("CDRipper.ini") gave 0.
    void start();
    bool CDRipReady() const { return CDRipOK; }
    // Loads and binds the library once; true when it is loaded. Later calls only report.
    bool LoadCDRipDLL();
    QString loadError() const { return m_loadError; }

    // Makes the drive with this index (from 0) the active one; an index outside the list
    // or the active drive's own changes nothing.
    void SelectCDROM(int index);
    // Fills r from the active drive's table of contents: 0 read, 1 no TOC or no tracks,
    // 6 no disc. A failed read sets r.NumTracks to 0 and leaves the rest of r as it was.
    int ReadDiscInfo(TDiscInfo &r);

    // The MCI CD-audio side channel of the Windows program has no counterpart here: there
    // are no MCI devices, so the TOC reader always keeps the lengths it computed.
    int MCICDDeviceCount() const { return 0; }
    void OpenMCICDDevice();
    void CloseMCICDDevice();
    void MCILastTrackInfo(int &count, uint32_t &start, uint32_t &length) const;

    // The bindings, one per library function; empty until bound.
    struct Bindings
    {
#define KM_CDRIP_BINDING(name, result, params, args, fail) decltype(&::name) name = nullptr;
        CDRIP3_FUNCTIONS(KM_CDRIP_BINDING)
#undef KM_CDRIP_BINDING
    };
    static constexpr int BindingCount = 46;
    Bindings bindings;
    int boundCount() const;

    // Told the name of every library call made through the bindings, bound or not
    // (tracing, and the tests that check the order of the calls).
    std::function<void(const char *name)> callObserver;

    // The library's functions, called safely through their bindings.
#define KM_CDRIP_CALL(name, result, params, args, fail)                                            \
    result name params                                                                             \
    {                                                                                              \
        if (callObserver)                                                                          \
            callObserver(#name);                                                                   \
        if (!bindings.name)                                                                        \
            return fail;                                                                           \
        return bindings.name args;                                                                 \
    }
    CDRIP3_FUNCTIONS(KM_CDRIP_CALL)
#undef KM_CDRIP_CALL

    // The drive's display name (empty for an index outside the list or a library not loaded).
    QString driveName(int index);

    void *CDRipDLLHandle = nullptr;
    bool CDRipOK = false;
    bool MCIDeviceOpen = false;
    unsigned MCIDeviceID = 0;

    // The track picker's disc record; the rip keeps its own.
    TDiscInfo DiscInfo;

private:
    QString m_libraryPath;
    QString m_loadError;
};
