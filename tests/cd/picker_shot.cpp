// Shows the track picker over two disc images (an audio disc and one with a data track) and
// saves a picture of it: scripts/screenshot-picker.sh runs it under a virtual X server.
// Usage: picker_shot <work folder> <picture.png> [popup]
#include "AppWindows.h"
#include "CDRipIntf.h"
#include "CDRipTest.h"
#include "DiscImages.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QScreen>
#include <QTimer>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString work = QString::fromLocal8Bit(argv[1]);
    const QString appDir = work + u"/app/"_s;
    using T = ImageTrack;
    QList<ImageTrack> tracks{{T::Data, 150, {}}};
    for (int i = 0; i < 11; ++i)
        tracks.append({T::Audio, 75 * (i + 2), u"sine 440"_s});
    const DiscImage mixed = makeDiscImage(work, u"mixed"_s, tracks);
    installCdLibrary(appDir, {mixed.cuePath, work + u"/none.cue"_s},
                     {u"HL-DT-ST DVDRAM GH24NSD1 (/dev/sr0)"_s, u"Image drive"_s});
    CDRipIntf cd(appDir + u"CDRip3.dll"_s);
    cd.start();

    TMainFrm::Startup s;
    s.appDir = appDir;
    s.arguments = QStringList();
    AppWindows w = createWindows(s);
    w.MainFrm->setCDRip(&cd);
    TCDRipTestForm *frm = w.side.CDRipTestForm;
    const QString out = QString::fromLocal8Bit(argv[2]);
    int code = 1;
    QTimer::singleShot(300, [&] {
        frm->SrcList->item(2)->setSelected(true);
        frm->SrcList->item(4)->setSelected(true);
    });
    const bool popup = argc > 3;
    if (popup)
        QTimer::singleShot(400, [&] { frm->DriveSelBox->showPopup(); });
    QTimer::singleShot(800, [&] {
        // The open list is a window of its own: take the screen around the picker.
        const QRect around = frm->frameGeometry().adjusted(-150, -20, 150, 20);
        const QPixmap shot = popup ? frm->screen()->grabWindow(0, around.x(), around.y(),
                                                               around.width(), around.height())
                                   : frm->grab();
        code = shot.save(out) ? 0 : 1;
        frm->reject();
    });
    frm->exec();
    return code;
}
