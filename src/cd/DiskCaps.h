#pragma once
// TDiskCaps: the drive information component. It describes the drive that holds a folder
// (label, serial number, longest name component, file system, flags, drive type) and can
// poll a removable or CD drive's serial number, so that a swapped medium is noticed. Where
// the Windows component took a drive letter, Drive takes a path here; "/" stands for the
// system drive.

#include "VolumeInfo.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QTimer;

class TDiskCaps : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString DiskLabel READ DiskLabel WRITE setDiskLabel)
    Q_PROPERTY(QString DiskSerial READ DiskSerial WRITE setDiskSerial)
    Q_PROPERTY(int ComponentLen READ ComponentLen WRITE setComponentLen)
    Q_PROPERTY(QString FileSystem READ FileSystem WRITE setFileSystem)
    Q_PROPERTY(int DriveType READ DriveType WRITE setDriveType)
    Q_PROPERTY(QString Drive READ Drive WRITE setDrive NOTIFY OnDriveChanged)
    Q_PROPERTY(quint32 DriveFlags READ DriveFlags WRITE setDriveFlags)
    Q_PROPERTY(bool CheckSNChange READ CheckSNChange WRITE setCheckSNChange)
    Q_PROPERTY(int CheckPeriod READ CheckPeriod WRITE setCheckPeriod)

public:
    // Where the component asks about a drive; tests put a stand-in here.
    using VolumeSource = std::function<VolumeInfo(const QString &path)>;

    explicit TDiskCaps(QObject *owner = nullptr);
    ~TDiskCaps() override;

    // The six stored values: reading never asks the system; writing only replaces the value.
    QString DiskLabel() const { return m_diskLabel; }
    void setDiskLabel(const QString &v) { m_diskLabel = v; }
    QString DiskSerial() const { return m_diskSerial; }
    void setDiskSerial(const QString &v) { m_diskSerial = v; }
    int ComponentLen() const { return m_componentLen; }
    void setComponentLen(int v) { m_componentLen = v; }
    QString FileSystem() const { return m_fileSystem; }
    void setFileSystem(const QString &v) { m_fileSystem = v; }
    int DriveType() const { return m_driveType; }
    void setDriveType(int v) { m_driveType = v; }
    quint32 DriveFlags() const { return m_driveFlags; }
    void setDriveFlags(quint32 v) { m_driveFlags = v; }

    QString Drive() const { return m_drive; }
    // Another drive re-reads everything and stops polling, then signals OnDriveChanged.
    void setDrive(const QString &drive);
    bool CheckSNChange() const { return m_checkSNChange; }
    // Polls only on a removable or CD drive with a positive period; otherwise reads back false.
    void setCheckSNChange(bool on);
    int CheckPeriod() const { return m_checkPeriod; }
    void setCheckPeriod(int milliseconds);

    // Re-reads the six stored values for Drive.
    void RefreshInfo();

    bool isPolling() const { return m_pollTimer != nullptr; }
    void setVolumeSource(VolumeSource source);

Q_SIGNALS:
    void OnDriveChanged();
    // A poll found another serial number.
    void OnSNChanged();

private:
    void startPolling(int interval);
    void TimerTick();

    QString m_diskLabel;
    QString m_diskSerial;
    int m_componentLen = 0;
    QString m_fileSystem;
    int m_driveType = VolumeInfo::Undetermined;
    QString m_drive;
    quint32 m_driveFlags = 0;
    bool m_checkSNChange = false;
    int m_checkPeriod = 2000;

    QString FLastSerial;
    std::unique_ptr<QTimer> m_pollTimer;
    VolumeSource m_source;
};
