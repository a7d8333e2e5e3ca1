// The program entry: the application object, the main window, the message loop.
#include "MainUnit.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrelmarch"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kestrelmarch"));

    TMainFrm MainFrm;
    MainFrm.show();
    return QApplication::exec();
}
