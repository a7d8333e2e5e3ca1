// Build step: writes the program's icon as a PNG file, for the desktop entry to name.
#include "ProgramIcon.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s icon.png\n", argv[0]);
        return 2;
    }
    // Painting needs no screen; the offscreen platform keeps the build off any display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return programIconImage(256).save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
