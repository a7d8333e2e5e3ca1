// The baseline: a minimal Qt Widgets program that shows a main window with a label and a
// button, the least any real program draws (so the font set-up of the first text drawn is
// paid by both), and ends once it is on screen.
#include "FirstExpose.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow w;
    auto *central = new QWidget(&w);
    auto *layout = new QVBoxLayout(central);
    layout->addWidget(new QLabel(QStringLiteral("Select source:"), central));
    layout->addWidget(new QPushButton(QStringLiteral("START"), central));
    w.setCentralWidget(central);
    w.resize(800, 600);
    FirstExpose quitter;
    w.show();
    w.windowHandle()->installEventFilter(&quitter);
    return QApplication::exec();
}
