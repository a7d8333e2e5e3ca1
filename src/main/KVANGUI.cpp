// The program entry: the single-instance test, the eight windows, the message loop, and
// the orderly end (AppStart).
#include "AppStart.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return runProgram(app);
}
