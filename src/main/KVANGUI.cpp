// The program entry: the single-instance test, the eight windows, the message loop, and
// the orderly end (AppStart).
#include "AppStart.h"
#include "CommandLine.h"
#include "SystemPowerSystemd.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    setSystemPowerFactory(&createSystemdPower);
    // QApplication has taken its own options out of argv by now.
    return runProgram(app, programArguments(argc, argv));
}
