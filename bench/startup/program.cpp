// Kestrelmarch's own start, ended once its main window is on screen.
#include "AppStart.h"
#include "MainUnit.h"

#include "FirstExpose.h"

#include <QWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    FirstExpose quitter;
    return runProgram(app, {}, [&](TMainFrm &w) { w.windowHandle()->installEventFilter(&quitter); });
}
