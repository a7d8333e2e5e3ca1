#include "AppStart.h"

#include "AppWindows.h"
#include "CDRipIntf.h"
#include "ConsoleProcess.h"
#include "InstanceBlock.h"
#include "LocalPath.h"
#include "PlainText.h"
#include "StopSignals.h"

#include <QMessageBox>

using namespace Qt::StringLiterals;

int runProgram(QApplication &app, const QStringList &arguments,
               const std::function<void(TMainFrm &)> &afterShow)
{
    // The application title; not set as the display name, which would be appended to
    // every window caption.
    QApplication::setApplicationName(u"Kestrelmarch"_s);

    // Every work file lives in the program folder: without it there is nowhere to work.
    const QString appDir = LocalPath::programFolder();
    if (appDir.isEmpty()) {
        plainMessageBox(nullptr, QMessageBox::Critical, u"Kestrelmarch"_s,
                        u"The program's folder cannot be found (from /proc/self/exe), so "
                        u"Kestrelmarch cannot find its files and ends."_s);
        return 1;
    }

    InstanceBlock instance;
    try {
        if (instance.CheckPreviousInstance(1))
            return 0; // the running instance has come forward; this start ends here
    } catch (const InstanceError &e) {
        plainMessageBox(nullptr, QMessageBox::Critical, u"Kestrelmarch"_s,
                        QString::fromStdString(e.what()));
        return 1;
    }

    // The CD library is loaded before any window exists and freed after the last one.
    CDRipIntf cdRip(appDir + QString::fromLatin1(CDRipIntf::LibraryFileName));
    cdRip.start();

    TMainFrm::Startup startup;
    startup.appDir = appDir;
    startup.arguments = arguments;
    AppWindows windows = createWindows(startup);
    TMainFrm &MainFrm = *windows.MainFrm;
    if (MainFrm.terminateRequested()) {
        // A command-line log verification has shown its one report.
        windows.MainFrm.reset();
        instance.ReleaseInstance();
        return 0;
    }
    MainFrm.setCDRip(&cdRip);
    MainFrm.setInstanceBlock(&instance);
    QObject::connect(&instance, &InstanceBlock::bringForwardRequested, &MainFrm,
                     &TMainFrm::bringToFront);
    QObject::connect(&MainFrm, &TMainFrm::closed, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    // A logout, a hang-up or Ctrl+C ends the program as a confirmed close does.
    StopSignals stopSignals;
    QObject::connect(&stopSignals, &StopSignals::received, &MainFrm, &TMainFrm::endRequested);

    MainFrm.show();
    MainFrm.activateWindow();
    if (afterShow)
        afterShow(MainFrm);
    const int rc = QApplication::exec();
    windows.MainFrm.reset();
    // Nothing this program started goes on without it.
    ConsoleProcess::endAll(2000);
    instance.ReleaseInstance();
    return rc;
}
