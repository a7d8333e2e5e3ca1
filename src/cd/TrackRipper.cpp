/*
 * Copies one audio track from the CD library into a WAV file and reduces the outcome to a result
 * code. RipCDTrack checks the drive and disc, fills CDDisc, sets the drive's parameters, then
 * hands over to RipTrackToWav for the copy. Between chunks the copy lets the host handle messages,
 * which is when requestAbort can raise the flag that ends the loop. RipCDTrack then closes the
 * ripper and removes the file unless the code is Ripped.
 */
#include "TrackRipper.h"

#include "CDRipIntf.h"
#include "LocalFile.h"
#include "LocalPath.h"
#include "MessageList.h"
#include "SectorMath.h"

#include <QCoreApplication>
#include <QFile>
#include <QtEndian>

#include <new>

#include <fcntl.h>
#include <unistd.h>

namespace {
// The largest chunk buffer taken from the library's word: a whole CD is about 800 MB,
// and a chunk is a few hundred sectors.
constexpr int32_t MaxBufferBytes = 64 * 1024 * 1024;

} // namespace

void RipHost::processMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

TrackRipper::TrackRipper(CDRipIntf &library, const MessageList &messages, QString appDir,
                         RipHost &host)
    : m_library(library), m_messages(messages), m_appDir(std::move(appDir)), m_host(host)
{
}

QString TrackRipper::driveName(int drive)
{
    return m_library.driveName(drive);
}

// Both sizes are stored little-endian, as WAV requires, whatever the machine's byte order. The
// byte rate is 44100 samples times the 4-byte block, 176400.
QByteArray TrackRipper::wavHeader(uint32_t riffSize, uint32_t dataSize)
{
    QByteArray h;
    h.reserve(WavHeaderBytes);
    auto u32 = [&h](uint32_t v) {
        const uint32_t le = qToLittleEndian(v);
        h.append(reinterpret_cast<const char *>(&le), 4);
    };
    auto u16 = [&h](uint16_t v) {
        const uint16_t le = qToLittleEndian(v);
        h.append(reinterpret_cast<const char *>(&le), 2);
    };
    h.append("RIFF", 4);
    u32(riffSize);
    h.append("WAVEfmt ", 8);
    u32(16);     // size of the format block
    u16(1);      // PCM
    u16(2);      // channels
    u32(44100);  // samples per second
    u32(176400); // bytes per second
    u16(4);      // block size
    u16(16);     // bits per sample
    h.append("data", 4);
    u32(dataSize);
    return h;
}

void TrackRipper::requestAbort()
{
    if (!RipInProgress)
        return;
    // Only a flag: the copy loop tests it after the current chunk, so the ripper and file are
    // never closed under it.
    RipAbortRequested = true;
    m_host.setRipProgress(0);
}

int TrackRipper::RipCDTrack(int t, int d)
{
    if (!m_library.CDRipReady())
        return NotReady;
    // A drive index outside the list would otherwise rip from whichever drive is active.
    if (d < 0 || d >= m_library.CR_GetNumCDROM())
        return NoDisc;
    m_library.SelectCDROM(d);
    if (!m_library.CR_IsMediaLoaded())
        return NoDisc;
    if (m_library.ReadDiscInfo(CDDisc) != 0)
        return NoDiscInfo;
    if (CDDisc.DiscType == 0)
        return DataDisc;
    // A message handled between chunks can call in here again; this returns before the running
    // rip's ripper or file is touched.
    if (RipInProgress)
        return InProgress;
    m_library.CR_StopPlayTrack();
    // Fetched first so that the fields not set below, such as the retries, keep their values. The
    // library refuses new parameters while a ripper is open, so this precedes RipTrackToWav.
    if (m_library.CR_GetCDROMParameters(&CDParams) != 0)
        return GetParamsFailed;
    // The fields at offsets 284, 352 and 356: the drive's fastest speed, paranoia's
    // verification on, 223 sectors a chunk.
    CDParams.Speed = -1;
    CDParams.Verify = 1;
    CDParams.ChunkSectors = 223;
    if (m_library.CR_SetCDROMParameters(&CDParams) != 0)
        return SetParamsFailed;
    // A flag left from an earlier abort would end this rip after its first chunk.
    RipAbortRequested = false;

    const int k = RipTrackToWav(t);
    int code = Ripped;
    // Tested before the abort flag, so an aborted rip with read errors reports ReadErrors. Each
    // branch closes the ripper, as the library opens no second one.
    if (k == 3) {
        m_library.CR_CloseRipper();
        code = ReadErrors;
    } else if (k != 0) {
        m_library.CR_CloseRipper();
        code = RipFailed;
    } else if (RipAbortRequested) {
        m_library.CR_CloseRipper();
        code = UserAbort;
    } else if (m_library.CR_CloseRipper() != 0) {
        code = CloseFailed;
    }
    // A file of a rip that failed, stopped or read badly must never pass for a whole track.
    if (code != Ripped)
        LocalFile::remove(tempWavPath());
    return code;
}

int TrackRipper::RipTrackToWav(int t)
{
    if (t < 1 || t > CDDisc.NumTracks) {
        m_host.LogEvent(m_messages.CustomMsg(2));
        return 1;
    }
    if (CDDisc.Tracks[t].IsAudio != 1) {
        m_host.LogEvent(m_messages.CustomMsg(3));
        return 1;
    }
    // The range includes its last sector. If the next track starts at 00:06:00, that is 450 frames
    // less 150, sector 300, so this track ends at 299. The last track ends before the lead-out
    // instead.
    const int32_t first = MSFToLBA(CDDisc.Tracks[t].StartMSF);
    const int32_t last = (t == CDDisc.NumTracks ? MSFToLBA(CDDisc.LeadOutMSF)
                                                : MSFToLBA(CDDisc.Tracks[t + 1].StartMSF)) -
                         1;
    int32_t bufferBytes = 0;
    if (m_library.CR_OpenRipper(&bufferBytes, first, last) != 0) {
        m_host.LogEvent(m_messages.CustomMsg(4));
        return 1;
    }

    // By its bytes, as the program folder's name need not be UTF-8.
    QFile wav;
    // O_NONBLOCK makes the open fail at once on a FIFO without a reader, where it would otherwise
    // wait.
    const int fd = ::open(LocalPath::encode(tempWavPath()).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    // QFile owns the descriptor only once its open succeeds; until then it must be closed here.
    if (fd >= 0 && !wav.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
        ::close(fd);
    // The sizes are not known yet; zeros hold the place until the copy ends.
    if (!wav.isOpen() || wav.write(wavHeader(0, 0)) != WavHeaderBytes) {
        m_host.LogEvent(m_messages.CustomMsg(61));
        return 1;
    }
    try {
        // Thrown by hand so that a bad size and a failed allocation share one exit.
        if (bufferBytes <= 0 || bufferBytes > MaxBufferBytes)
            throw std::bad_alloc();
        RipBuffer.resize(bufferBytes);
    } catch (const std::bad_alloc &) {
        m_host.LogEvent(m_messages.CustomMsg(5));
        RipBuffer = QByteArray();
        return 1;
    }

    // Set after the last early return, so none of those has to reset it.
    RipInProgress = true;
    int percent = 0;
    int errorChunks = 0;
    bool writeFailed = false;
    int32_t abortFlag = 0;
    for (;;) {
        int32_t bytes = 0;
        const int32_t code = m_library.CR_RipChunk(reinterpret_cast<uint8_t *>(RipBuffer.data()),
                                                   &bytes, &abortFlag);
        if (code == CR_RIP_FINISHED) {
            percent = 100;
            m_host.setRipProgress(0);
        } else if (code == CR_OK && bytes > 0) {
            if (bytes > RipBuffer.size()) // more than the buffer holds: not a chunk we can trust
                break;
            // The library rounds down, so 100 appears only once the last sector is read, and the
            // loop can end without a further call.
            percent = qBound(0, int(m_library.CR_GetPercentCompleted()), 100);
            m_host.setRipProgress(percent);
            if (wav.write(RipBuffer.constData(), bytes) != bytes) {
                writeFailed = true;
                break;
            }
        } else if (code == CR_OK) {
            break;
        } else if (code == CR_READ_ERROR) {
            // The chunk is not written, but the rip goes on; the count turns the result into 3,
            // and RipCDTrack removes the file.
            ++errorChunks;
        } else {
            break;
        }
        m_host.processMessages();
        if (percent == 100 || RipAbortRequested)
            break;
    }
    RipInProgress = false;
    RipBuffer = QByteArray();

    const qint64 size = wav.size();
    // With 1000 bytes of sound the file has 1044: the RIFF size is 1036, leaving out its first 8
    // bytes, and the data size is 1000.
    if (size >= WavHeaderBytes && wav.seek(0))
        wav.write(wavHeader(uint32_t(size - 8), uint32_t(size - WavHeaderBytes)));
    wav.close();
    // Checked after the close, which flushes buffered data and may be the first to meet a full
    // disk.
    if (writeFailed || wav.error() != QFileDevice::NoError) {
        m_host.LogEvent(m_messages.CustomMsg(61));
        return 1;
    }
    // An abort counts as success here; RipCDTrack tells it apart by RipAbortRequested.
    if (percent == 100 || RipAbortRequested)
        return errorChunks > 0 ? 3 : 0;
    return 1;
}
