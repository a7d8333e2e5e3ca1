#include "MainTray.h"

#include "MainUnit.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QSystemTrayIcon>

MainTray::MainTray(TMainFrm &window)
    : QObject(&window), m_w(window), m_available(&QSystemTrayIcon::isSystemTrayAvailable)
{
    // With the window hidden in the tray the program has no visible window; it ends when
    // the main window closes, not when some other window does.
    QApplication::setQuitOnLastWindowClosed(false);

    connect(m_w.Tray, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::DoubleClick)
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
