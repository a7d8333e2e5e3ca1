// A small program that applies the single-instance rule to its own program file and says
// what happened: "registered" (then it waits, printing "forward" whenever a later start
// asks for it) or "refused". Arguments: the lock folder, and how long to stay, in ms.
#include "InstanceBlock.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: instance_probe LOCKFOLDER STAY_MS\n");
        return 2;
    }
    InstanceBlock block({}, args[1]);
    QObject::connect(&block, &InstanceBlock::bringForwardRequested, &app, [] {
        std::printf("forward\n");
        std::fflush(stdout);
    });
    try {
        if (block.CheckPreviousInstance(1)) {
            std::printf("refused\n");
            return 0;
        }
    } catch (const InstanceError &e) {
        std::printf("error %s\n", e.what());
        return 1;
    }
    std::printf("registered\n");
    std::fflush(stdout);
    QTimer::singleShot(args[2].toInt(), &app, &QCoreApplication::quit);
    return QCoreApplication::exec();
}
