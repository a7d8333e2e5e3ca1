// Shows the options dialog over a program folder with two language files and a main log,
// and saves a picture of it: scripts/screenshot-options.sh runs it under a virtual X server.
// Usage: options_shot <program folder> <picture.png>
#include "AppWindows.h"
#include "LocalPath.h"
#include "OptionsUnit.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 3)
        return 2;
    TMainFrm::Startup s;
    s.appDir = LocalPath::decode(argv[1]); // a folder whose name is not UTF-8 too
    s.arguments = QStringList();
    AppWindows w = createWindows(s);
    const QString out = QString::fromLocal8Bit(argv[2]);
    int code = 1;
    QTimer::singleShot(800, [&] {
        code = w.side.OptionsFrm->grab().save(out) ? 0 : 1;
        w.side.OptionsFrm->reject();
    });
    w.side.OptionsFrm->exec();
    return code;
}
