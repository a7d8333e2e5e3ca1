// The baseline: a minimal Qt Widgets program that shows one empty window and ends once it
// is on screen.
#include "FirstExpose.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget w;
    w.resize(800, 600);
    FirstExpose quitter;
    w.show();
    w.windowHandle()->installEventFilter(&quitter);
    return QApplication::exec();
}
