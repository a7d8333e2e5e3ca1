#pragma once
// What the system tells about the volume that holds a path, in the terms of a Windows
// drive: the mount that holds the path's real location stands for the drive, and its file
// system type decides the drive type.

#include <QString>
#include <QtGlobal>

struct VolumeInfo
{
    // Drive types as the Windows program knows them.
    enum DriveType {
        Undetermined = 0,
        NoRootDir = 1, // no such path
        Removable = 2, // a block device with the removable flag
        Fixed = 3,
        Remote = 4,    // a network file system
        CdRom = 5,     // iso9660, udf
        RamDisk = 6,   // tmpfs, ramfs
    };
    // File-system flags, with the Windows values.
    static constexpr quint32 CaseSensitiveSearch = 0x00000001;
    static constexpr quint32 CasePreservedNames = 0x00000002;
    static constexpr quint32 ReadOnlyVolume = 0x00080000;

    QString mountPoint; // the mount that holds the path, "" when there is none
    QString device;     // the mounted source, as the mount table names it
    QString fileSystem; // the file system type, "ext4", "iso9660", ...
    QString label;      // the file system label, "" when it has none
    QString serial;     // 8 upper-case hex digits from the file system's UUID, "" without one
    int componentLen = 0; // the longest file-name component
    quint32 flags = 0;
    int driveType = NoRootDir;

    // The volume of an absolute path (a folder or a file, which must exist). A relative path
    // such as a CD track entry's "0:" names no drive.
    static VolumeInfo of(const QString &path);

    // The drive type of a mount from its file system type and the removable flag of its
    // block device.
    static int driveTypeOf(const QString &fileSystem, bool removable);
    // The flags of a file system type: case rules and read-only state.
    static quint32 flagsOf(const QString &fileSystem, bool readOnly);
    // A file system UUID as a volume serial: "1234-ABCD" gives 1234ABCD, a long UUID its
    // first 8 hex digits; "" when it holds fewer than 8.
    static QString serialOf(const QString &uuid);
};
