/*
 * Keeps a snapshot of one drive's volume data and replaces it whole through RefreshInfo, which
 * asks m_source. A change of drive, a switch of polling and each timer tick refresh it. While
 * polling runs, the tick compares the fresh serial with FLastSerial and signals a difference.
 */
#include "DiskCaps.h"

#include <QTimer>

TDiskCaps::TDiskCaps(QObject *owner)
    : QObject(owner), m_drive(QStringLiteral("/")), m_source(&VolumeInfo::of)
{
    RefreshInfo();
}

TDiskCaps::~TDiskCaps() = default;

void TDiskCaps::setVolumeSource(VolumeSource source)
{
    // RefreshInfo calls m_source unchecked, so an empty function is replaced by the default one.
    m_source = source ? std::move(source) : VolumeSource(&VolumeInfo::of);
}

void TDiskCaps::RefreshInfo()
{
    const VolumeInfo info = m_source(m_drive);
    m_diskLabel = info.label;
    m_diskSerial = info.serial;
    m_componentLen = info.componentLen;
    m_fileSystem = info.fileSystem;
    m_driveFlags = info.flags;
    m_driveType = info.driveType;
}

void TDiskCaps::setDrive(const QString &drive)
{
    if (drive == m_drive)
        return;
    m_drive = drive;
    // Needed here because setCheckSNChange(false) returns early, without a refresh, when polling
    // is already off.
    RefreshInfo();
    setCheckSNChange(false);
    Q_EMIT OnDriveChanged();
}

void TDiskCaps::setCheckSNChange(bool on)
{
    if (on == m_checkSNChange)
        return;
    m_checkSNChange = on;
    RefreshInfo();
    if (!on) {
        m_pollTimer.reset();
        return;
    }
    const bool pollable = m_driveType == VolumeInfo::Removable || m_driveType == VolumeInfo::CdRom;
    if (m_checkPeriod > 0 && pollable) {
        // The serial just read is the baseline; a stale one would make the first tick report a
        // change.
        FLastSerial = m_diskSerial;
        startPolling(m_checkPeriod);
    } else {
        m_checkSNChange = false;
    }
}

void TDiskCaps::setCheckPeriod(int milliseconds)
{
    if (milliseconds == m_checkPeriod)
        return;
    m_pollTimer.reset();
    // The drive type is not tested again: polling was allowed when it was switched on.
    if (m_checkSNChange && milliseconds > 0)
        startPolling(milliseconds);
    m_checkPeriod = milliseconds;
}

void TDiskCaps::startPolling(int interval)
{
    m_pollTimer = std::make_unique<QTimer>();
    m_pollTimer->setInterval(interval);
    connect(m_pollTimer.get(), &QTimer::timeout, this, &TDiskCaps::TimerTick);
    m_pollTimer->start();
}

void TDiskCaps::TimerTick()
{
    RefreshInfo();
    if (m_diskSerial != FLastSerial) {
        // Stored before the signal, so one swap is reported once.
        FLastSerial = m_diskSerial;
        Q_EMIT OnSNChanged();
    }
}
