/*
 * Builds the main window, then the side windows as its children, and then wires them together. The
 * side windows work on the main window's own options and messages through pointers, so they share
 * one state with it. The main window learns of them last, when each has been attached.
 */
#include "AppWindows.h"

#include "AboutUnit.h"
#include "AskUnit.h"
#include "CDRipTest.h"
#include "ColorUnit.h"
#include "LogShowUnit.h"
#include "OptionsUnit.h"
#include "ShutdownUnit.h"
#include "UpdateCheck.h"

AppWindows createWindows(const TMainFrm::Startup &startup)
{
    AppWindows w;
    w.MainFrm = std::make_unique<TMainFrm>(startup);
    // The side windows belong to the main window: they stay over it and go with it.
    TMainFrm *owner = w.MainFrm.get();
    w.side.OptionsFrm =
        new TOptionsFrm(owner, {owner->AppDir, owner->VersionDotted, &owner->options,
                                &owner->CustomMessages, &owner->themedButtons(),
                                [owner](const QString &path) { owner->ApplyLanguage(path); }});
    w.side.AboutFrm = new TAboutFrm(owner);
    w.side.ShutdownFrm = new TShutdownFrm(owner);
    w.side.CDRipTestForm = new TCDRipTestForm(owner);
    w.side.LogShowFrm = new TLogShowFrm(owner);
    w.side.ColorFrm = new TColorFrm(owner);
    w.side.AskFrm = new TAskFrm(owner);
    w.side.ShutdownFrm->attach(&owner->options, &owner->CustomMessages);
    w.side.LogShowFrm->attach(owner->AppDir, &owner->CustomMessages);
    // Takes the AskFrm pointer, so this has to follow the creation of that window.
    w.side.ColorFrm->attach(owner->AppDir, &owner->options, &owner->CustomMessages, w.side.AskFrm);
    w.side.AskFrm->attach(&owner->CustomMessages, &owner->themedButtons());
    w.side.OptionsFrm->setColorWindow(w.side.ColorFrm);
    QObject::connect(w.side.OptionsFrm, &TOptionsFrm::manualUpdateCheckRequested,
                     &owner->updateCheck(), &UpdateCheck::checkNow);
    w.MainFrm->setSideWindows(w.side);
    // Returning moves at most the unique_ptr, not the window it holds, so the pointers into the
    // main window stay valid.
    return w;
}

QList<QWidget *> AppWindows::inOrder() const
{
    // The side pointers are plain and are not cleared when MainFrm is reset, so call this only
    // while the main window exists.
    return {MainFrm.get(),      side.OptionsFrm, side.AboutFrm, side.ShutdownFrm,
            side.CDRipTestForm, side.LogShowFrm, side.ColorFrm, side.AskFrm};
}
