/*
 * Describes the mount behind an absolute path in the terms of a Windows drive. VolumeInfo::of
 * first uses stat to prove that the path exists and to get its device number, then resolves the
 * path and lets QStorageInfo find the mount. Sysfs supplies the removable flag and udev's links
 * the UUID. The static classifiers turn these facts into type, flags and serial from their
 * arguments alone.
 */
#include "VolumeInfo.h"

#include "LocalPath.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

bool isOneOf(const QString &value, std::initializer_list<const char16_t *> names)
{
    for (const char16_t *name : names) {
        if (value == QStringView(name))
            return true;
    }
    return false;
}

bool isNetworkFileSystem(const QString &fs)
{
    // The comparison is exact, so a FUSE type needs its own entry with the "fuse." prefix beside
    // the plain name.
    return isOneOf(fs, {u"nfs", u"nfs4", u"cifs", u"smb3", u"smbfs", u"ncpfs", u"9p", u"afs",
                        u"ceph", u"coda", u"davfs", u"lustre", u"glusterfs", u"sshfs",
                        u"fuse.sshfs", u"fuse.davfs", u"fuse.rclone", u"fuse.s3fs",
                        u"fuse.glusterfs", u"fuse.curlftpfs", u"fuse.smbnetfs"});
}

// File systems that find names without regard to case (and keep the case they were given).
bool isCaseInsensitive(const QString &fs)
{
    return isOneOf(fs, {u"vfat", u"msdos", u"exfat", u"iso9660", u"hfsplus", u"cifs", u"smb3",
                        u"smbfs"});
}

QString readLine(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(file.readLine()).trimmed();
}

// The removable flag of the block device behind st_dev; a partition asks its disk.
bool isRemovableDevice(dev_t dev)
{
    // Sysfs links each block device by number, so device 8:1 is looked up as /sys/dev/block/8:1. A
    // file system without a block device, such as tmpfs, has no node there and counts as not
    // removable.
    const QString node = QStringLiteral("/sys/dev/block/%1:%2").arg(major(dev)).arg(minor(dev));
    if (!QFileInfo::exists(node))
        return false;
    const QString disk = QFileInfo(node).canonicalFilePath();
    QString flag = readLine(disk + QStringLiteral("/removable"));
    // A partition's folder lies inside its disk's folder and has no removable file of its own, so
    // for .../sda/sda1 the flag is read from .../sda.
    if (flag.isEmpty() && QFileInfo::exists(disk + QStringLiteral("/partition")))
        flag = readLine(QFileInfo(disk).path() + QStringLiteral("/removable"));
    return flag == QStringLiteral("1");
}

// The UUID that udev lists for the device, "" when it lists none.
QString uuidOf(const QString &device)
{
    // Sources such as "tmpfs" or "host:/share" are not device paths and have no UUID link to look
    // for.
    if (!device.startsWith(u'/'))
        return QString();
    const QString target = QFileInfo(device).canonicalFilePath();
    const QDir byUuid(QStringLiteral("/dev/disk/by-uuid"));
    for (const QFileInfo &link : byUuid.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        if (link.canonicalFilePath() == target)
            return link.fileName();
    }
    return QString();
}

// The real location of a path as text that Qt's classes can reach: the trailing components
// that are not UTF-8 are dropped, which leaves a folder on the same mount (mount points
// themselves have UTF-8 names).
QString reachableRealPath(const QString &path)
{
    char resolved[PATH_MAX];
    if (!::realpath(LocalPath::encode(path).constData(), resolved))
        return QString();
    QString real = LocalPath::decode(resolved);
    // Each pass cuts the last component, so an undecodable name in the middle also drops
    // everything below it. The loop ends at "/" at the latest.
    while (LocalPath::hasRawBytes(real)) {
        const qsizetype slash = real.lastIndexOf(u'/');
        real = slash <= 0 ? QStringLiteral("/") : real.left(slash);
    }
    return real;
}

} // namespace

int VolumeInfo::driveTypeOf(const QString &fileSystem, bool removable)
{
    // The order decides: a disc in a drive flagged removable must still be CdRom, so the file
    // system type is tested before the flag.
    if (fileSystem == QStringLiteral("iso9660") || fileSystem == QStringLiteral("udf"))
        return CdRom;
    if (isNetworkFileSystem(fileSystem))
        return Remote;
    if (fileSystem == QStringLiteral("tmpfs") || fileSystem == QStringLiteral("ramfs"))
        return RamDisk;
    if (removable)
        return Removable;
    return Fixed;
}

quint32 VolumeInfo::flagsOf(const QString &fileSystem, bool readOnly)
{
    // For example, ext4 gives 3 and vfat 2; mounted read-only, ext4 gives 0x00080003.
    quint32 flags = isCaseInsensitive(fileSystem) ? CasePreservedNames
                                                  : CaseSensitiveSearch | CasePreservedNames;
    if (readOnly)
        flags |= ReadOnlyVolume;
    return flags;
}

QString VolumeInfo::serialOf(const QString &uuid)
{
    QString hex;
    for (QChar c : uuid) {
        if (c.isDigit() || (c.toLower() >= u'a' && c.toLower() <= u'f'))
            hex.append(c.toUpper());
        else if (c != u'-')
            return QString();
    }
    return hex.size() >= 8 ? hex.left(8) : QString();
}

VolumeInfo VolumeInfo::of(const QString &path)
{
    VolumeInfo info;
    if (!path.startsWith(u'/'))
        return info;
    struct stat st;
    // A failed stat leaves NoRootDir from the initializer; Undetermined below means that the path
    // exists but its mount could not be found.
    if (::stat(LocalPath::encode(path).constData(), &st) != 0)
        return info;
    const QString real = reachableRealPath(path);
    const QStorageInfo storage(real);
    if (real.isEmpty() || !storage.isValid()) {
        info.driveType = Undetermined;
        return info;
    }
    info.mountPoint = storage.rootPath();
    info.device = QString::fromUtf8(storage.device());
    info.fileSystem = QString::fromUtf8(storage.fileSystemType());
    info.label = storage.name();
    info.serial = serialOf(uuidOf(info.device));
    const long nameMax = ::pathconf(LocalPath::encode(path).constData(), _PC_NAME_MAX);
    // pathconf returns -1 both on error and when there is no limit; either is stored as 0.
    info.componentLen = nameMax > 0 ? int(nameMax) : 0;
    info.flags = flagsOf(info.fileSystem, storage.isReadOnly());
    info.driveType = driveTypeOf(info.fileSystem, isRemovableDevice(st.st_dev));
    return info;
}
