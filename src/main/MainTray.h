#pragma once
// The main window in the notification area: minimised with OpTray on, the window hides
// and the tray icon shows; a left double click on the icon, the menu item "Show" or a
// click on a balloon brings it back; "Exit" closes it. The run reads InTray(), sets the
// icon's hint and shows its end-of-run balloon through this class.

#include <QObject>
#include <QString>

#include <functional>

class TMainFrm;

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
    bool m_inTray = false;
};
