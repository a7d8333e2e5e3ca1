// Pictures of the colour scheme for a look by eye: the main window, the colour window and
// the name prompt, with nothing applied (the design colours) and with the built-in scheme
// applied. Usage: colour_shots OUTPUT_FOLDER (scripts/screenshot-colours.sh runs it).
#include "AppWindows.h"
#include "AskUnit.h"
#include "ColorUnit.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: colour_shots OUTPUT_FOLDER\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    QTemporaryDir work;
    qputenv("KESTRELMARCH_REGISTRY", work.filePath(u"registry.ini"_s).toUtf8());
    TMainFrm::Startup s;
    s.appDir = work.path();
    s.arguments = QStringList{};
    AppWindows w = createWindows(s);
    TMainFrm *main = w.MainFrm.get();
    TColorFrm *colors = w.side.ColorFrm;

    auto grab = [&](QWidget *widget, const QString &name) {
        widget->show();
        QApplication::processEvents();
        widget->grab().save(out + u'/' + name + u".png"_s);
        std::printf("%s/%s.png\n", qPrintable(out), qPrintable(name));
    };
    main->resize(800, 600);
    grab(main, u"main-design"_s);
    grab(colors, u"colors-design"_s);

    colors->DefaultBtnclick();
    colors->ApplyBtnclick();
    main->DisableThemedButton(main->VerifyBtn); // how a disabled button looks
    grab(main, u"main-default"_s);
    colors->hide();
    grab(colors, u"colors-default"_s);
    colors->hide();
    w.side.AskFrm->PresetEdit->setText(u"Evening"_s);
    grab(w.side.AskFrm, u"ask-default"_s);
    return 0;
}
