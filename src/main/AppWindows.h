#pragma once
// The program's eight windows, created hidden in their fixed order: the main window first
// (its creation runs while it is the only window), then the side windows, each kept until
// the program ends.

#include "MainUnit.h"

#include <QList>

#include <memory>

struct AppWindows
{
    std::unique_ptr<TMainFrm> MainFrm;
    TMainFrm::SideWindows side; // owned by MainFrm

    // All eight in the order of their creation.
    QList<QWidget *> inOrder() const;
};

AppWindows createWindows(const TMainFrm::Startup &startup = {});
