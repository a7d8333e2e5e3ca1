/*
 * Checks how a path is turned into facts about the volume it lies on. The first tests feed fixed
 * names and identifiers to the static helpers, so they give the same result on any machine. The
 * later ones ask about real mounts: the root, /proc and a tmpfs that the test mounts itself where
 * it is permitted to.
 */
#include "LocalPath.h"
#include "RawTempDir.h"
#include "VolumeInfo.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include <sys/mount.h>
#include <sys/stat.h>

TEST(VolumeInfo, DriveTypeTable)
{
    struct Case { const char *fs; bool removable; int type; };
    // For optical and network file systems the name decides, as iso9660 shows by giving CdRom with
    // either flag. The removable flag tells only the disk kinds apart: ext4 is Removable with it
    // and Fixed without.
    const Case cases[] = {
        {"iso9660", false, VolumeInfo::CdRom},  {"iso9660", true, VolumeInfo::CdRom},
        {"udf", true, VolumeInfo::CdRom},       {"nfs", false, VolumeInfo::Remote},
        {"nfs4", false, VolumeInfo::Remote},    {"cifs", false, VolumeInfo::Remote},
        {"smb3", false, VolumeInfo::Remote},    {"fuse.sshfs", false, VolumeInfo::Remote},
        {"9p", false, VolumeInfo::Remote},      {"tmpfs", false, VolumeInfo::RamDisk},
        {"ramfs", false, VolumeInfo::RamDisk},  {"vfat", true, VolumeInfo::Removable},
        {"ext4", true, VolumeInfo::Removable},  {"ext4", false, VolumeInfo::Fixed},
        {"btrfs", false, VolumeInfo::Fixed},    {"proc", false, VolumeInfo::Fixed},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VolumeInfo::driveTypeOf(QString::fromLatin1(c.fs), c.removable), c.type)
            << c.fs << " " << c.removable;
}

TEST(VolumeInfo, FlagsAndSerials)
{
    EXPECT_EQ(VolumeInfo::flagsOf(QStringLiteral("ext4"), false),
              VolumeInfo::CaseSensitiveSearch | VolumeInfo::CasePreservedNames);
    EXPECT_EQ(VolumeInfo::flagsOf(QStringLiteral("vfat"), true),
              VolumeInfo::CasePreservedNames | VolumeInfo::ReadOnlyVolume);
    // The serial is the first eight hexadecimal digits in upper case with the dashes left out, so
    // 2023-01-01-12-00-00-00 gives 20230101.
    EXPECT_EQ(VolumeInfo::serialOf(QStringLiteral("1234-abcd")), QStringLiteral("1234ABCD"));
    EXPECT_EQ(VolumeInfo::serialOf(QStringLiteral("a1b2c3d4-e5f6-4a0b-9c8d-0123456789ab")),
              QStringLiteral("A1B2C3D4"));
    EXPECT_EQ(VolumeInfo::serialOf(QStringLiteral("2023-01-01-12-00-00-00")),
              QStringLiteral("20230101"));
    // Four digits are too few, and letters outside the hexadecimal range are refused; both give an
    // empty serial.
    EXPECT_EQ(VolumeInfo::serialOf(QStringLiteral("12AB")), QString());
    EXPECT_EQ(VolumeInfo::serialOf(QStringLiteral("not-a-uuid")), QString());
}

TEST(VolumeInfo, PathsThatNameNoDrive)
{
    const QTemporaryDir dir;
    for (const QString &path : {dir.filePath(QStringLiteral("missing/")), QStringLiteral("0:"),
                                QStringLiteral("relative/folder/"), QString()}) {
        // The missing folder has a parent that exists, yet it must not be given the parent's
        // mount.
        const VolumeInfo info = VolumeInfo::of(path);
        EXPECT_EQ(info.driveType, VolumeInfo::NoRootDir) << path.toStdString();
        EXPECT_TRUE(info.mountPoint.isEmpty());
    }
}

TEST(VolumeInfo, MountsOfThisMachine)
{
    const VolumeInfo root = VolumeInfo::of(QStringLiteral("/"));
    EXPECT_EQ(root.mountPoint, QStringLiteral("/"));
    EXPECT_EQ(root.fileSystem, QString::fromUtf8(QStorageInfo::root().fileSystemType()));
    // Compares the numbers of the types, since the root may be on a disk, in memory or on a
    // network.
    EXPECT_GE(root.driveType, VolumeInfo::Removable);
    EXPECT_GT(root.componentLen, 0);

    const VolumeInfo proc = VolumeInfo::of(QStringLiteral("/proc/self/"));
    EXPECT_EQ(proc.mountPoint, QStringLiteral("/proc"));
    EXPECT_EQ(proc.fileSystem, QStringLiteral("proc"));
    EXPECT_EQ(proc.driveType, VolumeInfo::Fixed);
    EXPECT_TRUE(proc.flags & VolumeInfo::CaseSensitiveSearch);

    // A link is judged by where it leads, and a name that is not UTF-8 by its folder's mount.
    const RawTempDir dir; // removes the folder of the name that is not UTF-8 too
    const QString link = dir.path() + QStringLiteral("/to-proc");
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc"), link));
    EXPECT_EQ(VolumeInfo::of(link + u'/').mountPoint, QStringLiteral("/proc"));
    // The byte E9 before a slash is not valid UTF-8. The name goes through LocalPath both ways to
    // keep that byte, and the folder is made with the system call.
    const QString odd = LocalPath::decode(QFile::encodeName(dir.path()) + "/caf\xe9/");
    ASSERT_EQ(::mkdir(LocalPath::encode(odd).constData(), 0755), 0);
    const VolumeInfo oddInfo = VolumeInfo::of(odd);
    EXPECT_EQ(oddInfo.mountPoint, VolumeInfo::of(dir.path()).mountPoint);
    EXPECT_NE(oddInfo.driveType, VolumeInfo::NoRootDir);
}

TEST(VolumeInfo, TmpfsMadeByTheTestIsARamDisk)
{
    QTemporaryDir dir;
    // The order of declaration matters: locals are destroyed in reverse, so the guard below
    // unmounts while this path is still alive, and dir removes its folder last.
    const QByteArray target = QFile::encodeName(dir.path());
    if (::mount("tmpfs", target.constData(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "mounting a tmpfs is not permitted here";
    // Unmounted however the test ends, so the temporary folder can go.
    const std::unique_ptr<const char, void (*)(const char *)> unmount(
        target.constData(), [](const char *t) { ::umount2(t, MNT_DETACH); });
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("Album"))));
    const VolumeInfo info = VolumeInfo::of(dir.filePath(QStringLiteral("Album/")));
    EXPECT_EQ(info.mountPoint, dir.path());
    EXPECT_EQ(info.fileSystem, QStringLiteral("tmpfs"));
    EXPECT_EQ(info.driveType, VolumeInfo::RamDisk);
    EXPECT_FALSE(info.flags & VolumeInfo::ReadOnlyVolume);

    // Remounting changes the flag in place, so the next query must read the mount's state anew.
    ASSERT_EQ(::mount("tmpfs", target.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=1m"), 0);
    EXPECT_TRUE(VolumeInfo::of(dir.path()).flags & VolumeInfo::ReadOnlyVolume);
    // Once unmounted, the same folder belongs to the mount around it. The guard's later call finds
    // nothing to unmount, and its result is ignored.
    ASSERT_EQ(::umount2(target.constData(), 0), 0);
    EXPECT_NE(VolumeInfo::of(dir.path()).mountPoint, dir.path());
}
