#pragma once
// The main window in the notification area: minimised with OpTray on, the window hides
// and the tray icon shows; a left double click on the icon (a click on trays that report
// no double clicks), the menu item "Show" or a click on a balloon brings it back; "Exit"
// closes it. The run reads InTray(), sets the
// icon's hint and shows its end-of-run balloon through this class.

#include <QObject>
#include <QString>
#include <QSystemTrayIcon>

#include <functional>

class QDBusConnection;
class TMainFrm;

// How the desktop's tray reports the icon's clicks. The classic X tray (an embedded
// window) reports a click and a double click; a StatusNotifierItem host (KDE Plasma, GNOME
// with AppIndicator, XFCE, LXQt) reports every click as a single activation and never a
// double click.
enum class TrayKind
{
    Classic,
    StatusNotifier,
    Unknown
};

// The kind Qt hands the icon to on this desktop, asked once: a StatusNotifierItem host when
// the session bus has a watcher with a host registered, else the classic tray on X11;
// Unknown on other platforms or when the bus does not answer in time.
TrayKind systemTrayKind();
// The same, asked of bus; x11 when the platform is X11.
TrayKind trayKindOn(QDBusConnection &bus, bool x11);

// Whether an activation of the icon brings the window back: a double click on every tray,
// a click where no double click is ever reported (or where that cannot be told).
bool restoresFromTray(QSystemTrayIcon::ActivationReason reason, TrayKind kind);

class MainTray : public QObject
{
    Q_OBJECT

public:
    // Works on the window's Tray, TrayPopup, MenuShow1 and MenuExit1.
    explicit MainTray(TMainFrm &window);

    // True while the program is hidden in the tray.
    bool InTray() const { return m_inTray; }
    // The icon's hint, kept while the icon is away and shown with it.
    void setHint(const QString &text);
    QString hint() const;
    // A balloon over the icon; nothing while the icon is not shown.
    void showBalloon(const QString &title, const QString &text, int msecs);

    // Whether the desktop has a notification area. Without one the window is only
    // minimised, as with OpTray off: a hidden window with no icon could not be brought
    // back. Tests replace it.
    void setTrayAvailable(std::function<bool()> available) { m_available = std::move(available); }
    // The kind of this desktop's tray; systemTrayKind() unless a test sets another.
    void setTrayKind(std::function<TrayKind()> kind) { m_kind = std::move(kind); }

    // The application has been minimised: to the tray when OpTray is on.
    void AppMinimize();
    // The application is being restored: out of the tray when its icon is shown.
    void AppRestore();
    // Restores the window from the tray (left button only, and only while in the tray).
    void TrayDblClick(Qt::MouseButton button);
    void MenuShow1Click();
    void TrayBalloonClick();
    // Closes the main window as its Exit button does.
    void MenuExit1Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TMainFrm &m_w;
    std::function<bool()> m_available;
    std::function<TrayKind()> m_kind;
    bool m_inTray = false;
};
