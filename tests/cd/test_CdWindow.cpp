// START in the main window over a CD track of a disc image: the window's CD library rips it
// through the run's CD branch, with the rip bar and the event log of the window.

#include "../engine/EngineTestSupport.h"

#include "CDRipIntf.h"
#include "DiscImages.h"
#include "LogLines.h"
#include "MainComponents.h"
#include "MainUnit.h"

#include <QListWidget>
#include <QProgressBar>
#include <QTemporaryDir>

using namespace testsupport;
using namespace Qt::StringLiterals;

TEST(CdWindow, StartRipsAndChecksATrack)
{
    QTemporaryDir dir;
    const QString app =
        makeProgramFolder(dir.path(), "echo 'This track looks like CDDA with probability 97%'\n");
    const DiscImage disc = makeDiscImage(
        dir.path(), u"disc"_s,
        {{ImageTrack::Audio, 300, u"sine 440"_s}, {ImageTrack::Audio, 500, u"pinknoise"_s}});
    installCdLibrary(app, {disc.cuePath}, {u"Image Drive"_s});
    CDRipIntf cd(app + u"CDRip3.dll"_s);
    cd.start();
    ASSERT_TRUE(cd.CDRipReady());

    TMainFrm::Startup s;
    s.appDir = app;
    s.arguments = QStringList();
    TMainFrm w(s);
    w.setCDRip(&cd);
    EXPECT_EQ(w.cdRip(), &cd);
    w.queue.append(u"CD1:\\Track2.cda"_s, u"0:2.cda"_s);
    w.StartBtn->click();

    const QStringList events = w.List->lines();
    EXPECT_TRUE(events.contains(u"Currently processing: track 2 in drive Image Drive"_s))
        << events.join(u'\n').toStdString();
    EXPECT_TRUE(events.contains(u"  Track ripped successfully"_s));
    ASSERT_GE(w.SumList->count(), 1);
    EXPECT_EQ(w.SumList->item(0)->text(), u"track2: CDDA (97%)"_s);
    EXPECT_EQ(w.GPB->value(), 100); // the bar followed the rip to its end
    EXPECT_FALSE(QFile::exists(app + u"temp.wav"_s));
    EXPECT_EQ(w.queue.count(), 0);
}
