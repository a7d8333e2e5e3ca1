/*
 * Checks how a TDiskCaps describes its drive and how it polls for a changed serial number. Apart
 * from the first test, which reads the real system, the tests hand it a FakeDrive as volume
 * source; they change the fake's type or serial and watch the signals and the number of reads. The
 * source has to be set before the drive, because setting a new drive reads it at once. The polling
 * tests need a running event loop, which QSignalSpy and qWaitFor supply while they wait.
 */
#include "DiskCaps.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A drive whose type and serial number the test sets, counting how often it is asked.
struct FakeDrive
{
    int type = VolumeInfo::Removable;
    QString serial = QStringLiteral("1234ABCD");
    int asked = 0;

    TDiskCaps::VolumeSource source()
    {
        // The function keeps a pointer to this fake, so a type or serial set later is seen at the
        // next read.
        return [this](const QString &path) {
            ++asked;
            VolumeInfo info;
            // A path that doesn't start with a slash, such as "0:", is reported as having no root
            // folder.
            info.driveType = path.startsWith(u'/') ? type : int(VolumeInfo::NoRootDir);
            info.serial = serial;
            info.fileSystem = QStringLiteral("vfat");
            return info;
        };
    }
};

class DiskCapsPolling : public ::testing::Test
{
protected:
    void SetUp() override { caps.setVolumeSource(drive.source()); }
    // Polling switched on for a removable drive at path.
    void pollOn(const QString &path, int period)
    {
        // The drive comes first, since changing it switches polling off, and the period comes
        // before the option, which is refused while the period is 0.
        caps.setDrive(path);
        caps.setCheckPeriod(period);
        caps.setCheckSNChange(true);
        ASSERT_TRUE(caps.CheckSNChange());
        ASSERT_TRUE(caps.isPolling());
    }
    TDiskCaps caps;
    FakeDrive drive;
};

} // namespace

TEST(DiskCaps, ConstructionDescribesTheSystemDriveWithoutPolling)
{
    TDiskCaps caps;
    EXPECT_EQ(caps.Drive(), QStringLiteral("/"));
    EXPECT_GE(caps.DriveType(), VolumeInfo::Removable);
    EXPECT_FALSE(caps.FileSystem().isEmpty());
    EXPECT_GT(caps.ComponentLen(), 0);
    EXPECT_FALSE(caps.CheckSNChange());
    EXPECT_EQ(caps.CheckPeriod(), 2000);
    EXPECT_FALSE(caps.isPolling());

    // "0:" is no path here, so the real source finds no root; /proc/ has a file system name known
    // in advance.
    caps.setDrive(QStringLiteral("0:"));
    EXPECT_EQ(caps.DriveType(), VolumeInfo::NoRootDir);
    caps.setDrive(QStringLiteral("/proc/"));
    EXPECT_EQ(caps.FileSystem(), QStringLiteral("proc"));
}

TEST(DiskCaps, StoredValuesAndTheSameDrive)
{
    TDiskCaps caps;
    FakeDrive drive;
    caps.setVolumeSource(drive.source());
    QSignalSpy changed(&caps, &TDiskCaps::OnDriveChanged);

    caps.setDrive(QStringLiteral("/media/stick/"));
    // Setting a new drive costs one read, the base for the counts below.
    EXPECT_EQ(drive.asked, 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(caps.DiskSerial(), QStringLiteral("1234ABCD"));

    // Writing the drive it holds neither re-reads nor signals.
    caps.setDrive(QStringLiteral("/media/stick/"));
    EXPECT_EQ(drive.asked, 1);
    EXPECT_EQ(changed.count(), 1);

    // A stored value only replaces what reading gives.
    caps.setDriveType(VolumeInfo::Fixed);
    // The stored type shows without a read, and RefreshInfo then puts back the fake's Removable.
    EXPECT_EQ(caps.DriveType(), VolumeInfo::Fixed);
    EXPECT_EQ(drive.asked, 1);
    caps.RefreshInfo();
    EXPECT_EQ(caps.DriveType(), VolumeInfo::Removable);
}

TEST(DiskCaps, PollingIsRefusedOnFixedDrivesAndWithoutAPeriod)
{
    TDiskCaps caps;
    FakeDrive drive;
    caps.setVolumeSource(drive.source());
    drive.type = VolumeInfo::Fixed;
    caps.setDrive(QStringLiteral("/home/"));
    caps.setCheckSNChange(true);
    EXPECT_FALSE(caps.CheckSNChange());
    EXPECT_FALSE(caps.isPolling());

    drive.type = VolumeInfo::CdRom;
    caps.setCheckPeriod(0);
    caps.setCheckSNChange(true);
    EXPECT_FALSE(caps.CheckSNChange());
    EXPECT_FALSE(caps.isPolling());
}

TEST_F(DiskCapsPolling, ANewSerialNumberIsReportedOnce)
{
    drive.type = VolumeInfo::CdRom;
    pollOn(QStringLiteral("/media/cdrom/"), 10);

    QSignalSpy swapped(&caps, &TDiskCaps::OnSNChanged);
    drive.serial = QStringLiteral("CAFEF00D");
    // wait() runs the event loop, so the 10 ms timer can tick and find the new serial.
    ASSERT_TRUE(swapped.wait(2000));
    // Three more reads after the signal prove that the timer went on ticking, so the empty second
    // spy means silence and not a stopped poll.
    const int asked = drive.asked;
    QSignalSpy more(&caps, &TDiskCaps::OnSNChanged);
    // Further ticks with the same serial say nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return drive.asked >= asked + 3; }, 2000));
    EXPECT_EQ(more.count(), 0);
    EXPECT_EQ(swapped.count(), 1);

    // A period of 0 stops the timer but keeps the option; a positive one restarts it.
    caps.setCheckPeriod(0);
    EXPECT_FALSE(caps.isPolling());
    EXPECT_TRUE(caps.CheckSNChange());
    caps.setCheckPeriod(20);
    EXPECT_TRUE(caps.isPolling());
}

TEST_F(DiskCapsPolling, ChangingTheDriveStopsPollingBeforeItSignals)
{
    pollOn(QStringLiteral("/media/stick/"), 2000);
    // It starts as true so that a signal that never comes fails the test too. The 2000 ms period
    // keeps ticks out of the way.
    bool pollingWhenSignalled = true;
    QObject::connect(&caps, &TDiskCaps::OnDriveChanged, &caps,
                     [&] { pollingWhenSignalled = caps.isPolling() || caps.CheckSNChange(); });
    caps.setDrive(QStringLiteral("/media/other/"));
    EXPECT_FALSE(pollingWhenSignalled);
    EXPECT_FALSE(caps.isPolling());
}
