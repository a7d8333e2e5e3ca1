// Pictures of the About box, the log viewer and the shutdown countdown, for
// scripts/screenshot-side.sh (run under a virtual X server).
// Usage: side_shots <program folder> <output folder>
#include "AboutUnit.h"
#include "AppWindows.h"
#include "LogShowUnit.h"
#include "ShutdownUnit.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 3)
        return 2;
    TMainFrm::Startup s;
    s.appDir = QString::fromLocal8Bit(argv[1]);
    s.arguments = QStringList();
    AppWindows w = createWindows(s);
    const QDir out(QString::fromLocal8Bit(argv[2]));
    bool ok = true;
    w.side.LogShowFrm->show();
    // Shown without its timer: a picture, not a countdown.
    w.side.ShutdownFrm->show();
    QTimer::singleShot(800, [&] {
        ok = w.side.LogShowFrm->grab().save(out.filePath(QStringLiteral("logviewer.png"))) && ok;
        ok = w.side.ShutdownFrm->grab().save(out.filePath(QStringLiteral("shutdown.png"))) && ok;
        ok = w.side.AboutFrm->grab().save(out.filePath(QStringLiteral("about.png"))) && ok;
        w.side.AboutFrm->accept();
    });
    w.side.AboutFrm->exec();
    return ok ? 0 : 1;
}
