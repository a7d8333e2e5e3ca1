#pragma once
// Rips one CD track into "temp.wav" in the program folder: checks the library and the disc,
// prepares the drive and copies the track's sectors, chunk by chunk as the library delivers
// them, behind a 44-byte PCM WAV header. Runs on the main thread; between chunks the window
// handles its messages, so its ABORT button can stop the rip.

#include "CDRip3.h"
#include "CheckRun.h"
#include "DiscInfo.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

class CDRipIntf;
class MessageList;

// What the rip needs of the window.
class RipHost
{
public:
    virtual ~RipHost() = default;
    // Appends a line to the event log.
    virtual void LogEvent(const QString &line) = 0;
    // The rip bar GPB (0 to 100), repainted at once.
    virtual void setRipProgress(int percent) = 0;
    // Called after each chunk: lets the window handle its pending messages once.
    virtual void processMessages();
};

// The CD branch of the check run (TrackRip) over the CD library.
class TrackRipper : public TrackRip
{
public:
    // The rip's result codes; the run reports each as message 41 + code.
    enum Code : uint8_t
    {
        Ripped = 0,
        NotReady = 1,
        NoDisc = 2,
        NoDiscInfo = 3,
        DataDisc = 4,
        InProgress = 5,
        SetParamsFailed = 6,
        GetParamsFailed = 7,
        ReadErrors = 8,
        RipFailed = 9,
        UserAbort = 10,
        CloseFailed = 11,
    };
    static constexpr int FirstCodeMessage = 41;
    static constexpr int WavHeaderBytes = 44;

    TrackRipper(CDRipIntf &library, const MessageList &messages, QString appDir, RipHost &host);

    // Rips track t (from 1, in the order of the disc's table of contents) of drive d (from 0
    // in the library's list) into tempWavPath(); returns a Code. A code other than Ripped
    // leaves no "temp.wav" behind unless another rip, still running, owns it (InProgress).
    int RipCDTrack(int t, int d) override;
    // The copy itself, over CDDisc as RipCDTrack read it: 0 complete or aborted, 3 the same
    // with at least one chunk that had a read error, 1 failed. Leaves the ripper open.
    int RipTrackToWav(int t);

    QString driveName(int drive) override;
    bool ripInProgress() const override { return RipInProgress; }
    // The run's abort click: during a rip, asks it to stop after its current chunk and puts
    // the rip bar to 0; nothing otherwise.
    void requestAbort() override;

    QString tempWavPath() const { return m_appDir + QStringLiteral("temp.wav"); }
    // The header of a PCM WAV file of 16-bit stereo at 44,100 Hz with the given sizes.
    static QByteArray wavHeader(uint32_t riffSize, uint32_t dataSize);

    TDiscInfo CDDisc;
    TCDROMParams CDParams{};
    bool RipInProgress = false;
    bool RipAbortRequested = false;
    QByteArray RipBuffer;

private:
    CDRipIntf &m_library;
    const MessageList &m_messages;
    QString m_appDir;
    RipHost &m_host;
};
