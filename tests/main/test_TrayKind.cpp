// Which tray the icon lands in, asked of a session bus of the test's own (a dbus-daemon
// started here) with a StatusNotifierItem watcher of its own, or none.
#include "MainTray.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// A watcher as the desktops register it; answers from a thread of its own, since the
// question is asked with a blocking call.
class FakeWatcher : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)

public:
    explicit FakeWatcher(bool host) : m_host(host) {}
    // Read on the watcher's own thread while the test thread waits for the answer; the value is
    // set once in the constructor and never changes.
    bool hostRegistered() const { return m_host; }

private:
    bool m_host;
};

namespace {

// Each test gets a private bus, so a watcher on the desktop's real session bus cannot influence
// the result.
class TrayKindTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QProcess daemon;
    QString address;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString program = QStandardPaths::findExecutable(u"dbus-daemon"_s);
        ASSERT_FALSE(program.isEmpty()) << "dbus-daemon is a test dependency";
        // Without forking, the daemon stays the direct child of QProcess and can be killed in
        // TearDown. It prints its address on standard output, which is read below.
        daemon.start(program, {u"--session"_s, u"--nofork"_s, u"--print-address=1"_s,
                               u"--address=unix:path="_s + dir.filePath(u"bus"_s)});
        ASSERT_TRUE(daemon.waitForStarted(5000));
        // Output may arrive in pieces, so wait for a whole line before taking the address.
        while (!daemon.canReadLine())
            ASSERT_TRUE(daemon.waitForReadyRead(5000));
        address = QString::fromUtf8(daemon.readLine().trimmed());
        ASSERT_FALSE(address.isEmpty());
    }

    void TearDown() override
    {
        daemon.kill();
        daemon.waitForFinished(5000);
    }

    // The name is Qt's key for the connection, not a bus name. Qt keeps the connection under it
    // until disconnectFromBus is called.
    QDBusConnection connect(const QString &name)
    {
        QDBusConnection c = QDBusConnection::connectToBus(address, name);
        EXPECT_TRUE(c.isConnected()) << c.lastError().message().toStdString();
        return c;
    }
};

} // namespace

TEST_F(TrayKindTest, AWatcherWithAHostIsAStatusNotifierTray)
{
    QDBusConnection asker = connect(u"asker"_s);
    // No watcher: the classic tray on X11, elsewhere nobody can tell.
    EXPECT_EQ(trayKindOn(asker, true), TrayKind::Classic);
    // The flag alone separates the two answers when no watcher is registered.
    EXPECT_EQ(trayKindOn(asker, false), TrayKind::Unknown);

    for (bool host : {true, false}) {
        const QString name = host ? u"with host"_s : u"without host"_s;
        QThread thread;
        // Created without a parent, because an object with a parent cannot be moved to another
        // thread.
        auto *watcher = new FakeWatcher(host);
        watcher->moveToThread(&thread);
        // Deletes the watcher as its thread ends, since no parent owns it.
        QObject::connect(&thread, &QThread::finished, watcher, &QObject::deleteLater);
        thread.start();
        {
            // A second connection plays the desktop's part. The inner braces drop this handle
            // before the connection is closed by name.
            QDBusConnection side = connect(name);
            ASSERT_TRUE(side.registerObject(u"/StatusNotifierWatcher"_s, watcher,
                                            QDBusConnection::ExportAllProperties));
            ASSERT_TRUE(side.registerService(u"org.kde.StatusNotifierWatcher"_s));
            const TrayKind expected = host ? TrayKind::StatusNotifier : TrayKind::Classic;
            EXPECT_EQ(trayKindOn(asker, true), expected) << name.toStdString();
            // A watcher without a host counts the same as no watcher: Classic with the flag set,
            // Unknown without it.
            EXPECT_EQ(trayKindOn(asker, false), host ? TrayKind::StatusNotifier : TrayKind::Unknown)
                << name.toStdString();
            side.unregisterService(u"org.kde.StatusNotifierWatcher"_s);
            side.unregisterObject(u"/StatusNotifierWatcher"_s);
        }
        QDBusConnection::disconnectFromBus(name);
        thread.quit();
        // Destroying a QThread that still runs aborts the program, so the end is awaited first.
        ASSERT_TRUE(thread.wait(5000));
    }
    QDBusConnection::disconnectFromBus(u"asker"_s);
}

TEST(TrayKind, WithoutASessionBusTheIconIsEmbeddedOnX11)
{
    // Nothing listens at this path, so the connection object exists but is not connected, and the
    // answer must come from the flag alone.
    QDBusConnection none =
        QDBusConnection::connectToBus(u"unix:path=/nonexistent/bus"_s, u"none"_s);
    ASSERT_FALSE(none.isConnected());
    EXPECT_EQ(trayKindOn(none, true), TrayKind::Classic);
    EXPECT_EQ(trayKindOn(none, false), TrayKind::Unknown);
    QDBusConnection::disconnectFromBus(u"none"_s);
}

#include "test_TrayKind.moc"
