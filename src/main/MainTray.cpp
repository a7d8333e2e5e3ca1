#include "MainTray.h"

#include "MainUnit.h"

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// One call, answered within a second or not at all: a bus that hangs must not hold the
// window.
std::optional<QVariant> askBus(QDBusConnection &bus, const QString &service, const QString &path,
                               const QString &interface, const QString &method,
                               const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(arguments);
    const QDBusMessage reply = bus.call(call, QDBus::Block, 1000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply.arguments().first();
}

} // namespace

// Qt's Unix platform themes make the icon a StatusNotifierItem exactly when this watcher
// has a host registered, and embed it in the classic tray on X11 otherwise. The theme's own
// answer is only in Qt's private headers, so the same question is asked here.
TrayKind trayKindOn(QDBusConnection &bus, bool x11)
{
    const QString watcher = u"org.kde.StatusNotifierWatcher"_s;
    const TrayKind withoutHost = x11 ? TrayKind::Classic : TrayKind::Unknown;
    if (!bus.isConnected())
        return withoutHost; // no bus: Qt embeds the icon in the classic tray
    const auto owned = askBus(bus, u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s,
                              u"org.freedesktop.DBus"_s, u"NameHasOwner"_s, {watcher});
    if (!owned)
        return TrayKind::Unknown;
    if (!owned->toBool())
        return withoutHost;
    const auto host =
        askBus(bus, watcher, u"/StatusNotifierWatcher"_s, u"org.freedesktop.DBus.Properties"_s,
               u"Get"_s, {watcher, u"IsStatusNotifierHostRegistered"_s});
    if (!host)
        return TrayKind::Unknown;
    return qvariant_cast<QDBusVariant>(*host).variant().toBool() ? TrayKind::StatusNotifier
                                                                 : withoutHost;
}

TrayKind systemTrayKind()
{
    // Qt decides once, when the first icon is shown; so does this.
    static const TrayKind kind = [] {
        QDBusConnection bus = QDBusConnection::sessionBus();
        return trayKindOn(bus, QGuiApplication::platformName() == "xcb"_L1);
    }();
    return kind;
}

bool restoresFromTray(QSystemTrayIcon::ActivationReason reason, TrayKind kind)
{
    return reason == QSystemTrayIcon::DoubleClick ||
           (reason == QSystemTrayIcon::Trigger && kind != TrayKind::Classic);
}

MainTray::MainTray(TMainFrm &window)
    : QObject(&window), m_w(window), m_available(&QSystemTrayIcon::isSystemTrayAvailable),
      m_kind(&systemTrayKind)
{
    // With the window hidden in the tray the program has no visible window; it ends when
    // the main window closes, not when some other window does.
    QApplication::setQuitOnLastWindowClosed(false);

    connect(m_w.Tray, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (restoresFromTray(reason, m_kind()))
                    TrayDblClick(Qt::LeftButton);
            });
    connect(m_w.Tray, &QSystemTrayIcon::messageClicked, this, &MainTray::TrayBalloonClick);
    connect(m_w.MenuShow1, &QAction::triggered, this, &MainTray::MenuShow1Click);
    connect(m_w.MenuExit1, &QAction::triggered, this, &MainTray::MenuExit1Click);
    m_w.installEventFilter(this);
}

void MainTray::setHint(const QString &text)
{
    m_w.Tray->setToolTip(text);
}

QString MainTray::hint() const
{
    return m_w.Tray->toolTip();
}

void MainTray::showBalloon(const QString &title, const QString &text, int msecs)
{
    if (m_w.Tray->isVisible())
        m_w.Tray->showMessage(title, text, QSystemTrayIcon::NoIcon, msecs);
}

void MainTray::AppMinimize()
{
    // Read at every minimise: a change in the options dialog counts at the next one.
    m_w.Tray->setVisible(m_w.options.OpTray && m_available());
    if (!m_w.Tray->isVisible())
        return;
    m_kind(); // asked as the icon is shown, as Qt asks, and not at the first click
    m_inTray = true;
    // Hidden once the minimise has been handled; the window system is still in the middle
    // of it now.
    QMetaObject::invokeMethod(
        &m_w,
        [this] {
            if (m_inTray)
                m_w.hide();
        },
        Qt::QueuedConnection);
}

void MainTray::AppRestore()
{
    if (!m_w.Tray->isVisible())
        return;
    m_inTray = false; // first: the show below must not come back here
    m_w.setWindowState(m_w.windowState() & ~Qt::WindowMinimized);
    m_w.show();
    m_w.Tray->hide();
}

void MainTray::TrayDblClick(Qt::MouseButton button)
{
    if (!m_inTray || button != Qt::LeftButton)
        return;
    AppRestore();
    m_w.setWindowState(Qt::WindowNoState);
    m_w.bringToFront();
}

void MainTray::MenuShow1Click()
{
    TrayDblClick(Qt::LeftButton);
}

void MainTray::TrayBalloonClick()
{
    TrayDblClick(Qt::LeftButton);
}

void MainTray::MenuExit1Click()
{
    m_w.ExitBtnClick();
}

bool MainTray::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_w) {
        if (event->type() == QEvent::WindowStateChange && m_w.isMinimized() && !m_inTray)
            AppMinimize();
        // Shown by other means while in the tray (a second start brings the window
        // forward): the program leaves the tray as if restored from it.
        else if (event->type() == QEvent::Show && m_inTray)
            AppRestore();
    }
    return QObject::eventFilter(watched, event);
}
