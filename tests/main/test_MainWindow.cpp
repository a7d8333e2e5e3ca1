// The main window on the offscreen platform: its windows and components, the version
// texts and log header lines, activation re-applying the stored geometry, the command
// line, the close question during a run, and a program folder that cannot be written.
#include "AppVersion.h"
#include "AppWindows.h"
#include "CommandLine.h"
#include "JanColorButton.h"
#include "LocalPath.h"
#include "LogLines.h"
#include "MainComponents.h"
#include "OptionTable.h"
#include "ProgramIcon.h"
#include "Registry.h"
#include "RunControl.h"
#include "SendTo.h"

#include "km/BuildConfig.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>
#include <QSignalSpy>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <ostream>

// Readable QString values in test failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

using namespace Qt::StringLiterals;

namespace {

// Answers the next message box that opens with `answer`, and records its text and title.
struct BoxAnswer
{
    QString text;
    QString title;
    bool seen = false;
};

// Gives up after five seconds, so that a box that never comes leaves nothing behind.
void answerNextBox(QMessageBox::StandardButton answer, BoxAnswer *record)
{
    auto *poll = new QTimer;
    poll->setInterval(10);
    QTimer::singleShot(5000, poll, &QObject::deleteLater);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer, record] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        record->text = box->text();
        record->title = box->windowTitle();
        record->seen = true;
        poll->stop();
        poll->deleteLater();
        if (QAbstractButton *b = box->button(answer))
            b->click();
        else
            box->reject();
    });
    poll->start();
}

class MainWindowTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        qputenv("KESTRELMARCH_REGISTRY", dir.filePath(u"registry.ini"_s).toUtf8());
    }

    void store(std::initializer_list<std::pair<const char *, qint32>> values)
    {
        Registry reg;
        ASSERT_TRUE(reg.openKey(true));
        for (const auto &[name, v] : values)
            reg.writeInteger(QString::fromLatin1(name), v);
    }

    TMainFrm::Startup startup(QStringList arguments = {}) const
    {
        TMainFrm::Startup s;
        s.appDir = dir.path();
        s.arguments = arguments;
        return s;
    }

    static void activate(QWidget *w)
    {
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w, 5000));
    }

    // Makes another window active and then the main window again.
    static void reactivate(QWidget *main)
    {
        QWidget other;
        other.resize(100, 100);
        activate(&other);
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main, 5000));
    }
};

// A run that reports itself in progress until the test ends it.
class StandInRun : public RunControl
{
public:
    bool running = true;
    int abortRequests = 0;
    std::function<void()> whenEnded;

    bool runInProgress() const override { return running; }
    void requestAbort(std::function<void()> ended) override
    {
        ++abortRequests;
        whenEnded = std::move(ended);
    }
    void end()
    {
        running = false;
        if (whenEnded)
            whenEnded();
    }
};

} // namespace

TEST(VersionTexts, FromTheBuildVersion)
{
    struct Case
    {
        const char *dotted;
        const char *text;
        const char *joined;
    };
    const Case cases[] = {
        {"2.0.0.457", "2.0 beta (build 457)", "2.0.0.457"},
        {"10.3.7.65535", "10.3 beta (build 65535)", "10.3.7.65535"},
        {"02.0.9.1", "2.0 beta (build 1)", "2.0.9.1"},
        {"2.0.457", "", ""},
        {"2.0.0.x", "", ""},
        {"1.2.3.65536", "", ""},
        {"1.-2.3.4", "", ""},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        const VersionTexts v = versionTexts(QString::fromLatin1(c.dotted));
        EXPECT_EQ(v.VersionText, QString::fromLatin1(c.text)) << c.dotted;
        EXPECT_EQ(v.VersionDotted, QString::fromLatin1(c.joined)) << c.dotted;
    }
}

TEST(ProgramIcon, TheBuildPutsTheIconBesideTheProgramForTheDesktopEntry)
{
    const QImage file(QStringLiteral(KM_TEST_APPDIR "/") + SendTo::iconFileName());
    ASSERT_FALSE(file.isNull());
    EXPECT_EQ(file.convertToFormat(QImage::Format_ARGB32_Premultiplied), programIconImage(256));
}

TEST(CommandLine, WhatIsQueuedAndWhatIsIgnored)
{
    const QList<QueuedArgument> q = queuedArguments(
        {u"song.FLAC"_s, u"/media/Music"_s, u"notes.txt"_s, u"Album/"_s, u"Live.2001"_s,
         u"rel/a.ape"_s, u"x.Wav"_s, u"b.shn"_s, u"c.pac"_s, u"old.log"_s, u""_s, u"."_s,
         u"././-dash.wav"_s, u"../up.wav"_s},
        u"/home/u/Live.2001"_s);
    const QString cwd = u"/home/u/Live.2001/"_s;
    const QList<std::pair<QString, QString>> expected{
        {u"song.FLAC"_s, cwd + u"song.FLAC"_s}, {u"/media/Music/"_s, u"/media/Music/"_s},
        // a folder that ends with "/" gets no second one
        {cwd + u"Album/"_s, cwd + u"Album/"_s},
        {u"a.ape"_s, cwd + u"rel/a.ape"_s},
        {u"x.Wav"_s, cwd + u"x.Wav"_s},         {u"b.shn"_s, cwd + u"b.shn"_s},
        {u"c.pac"_s, cwd + u"c.pac"_s},
        // "." is the current folder itself, whatever its own name holds; ".." is kept, as a
        // link may stand between
        {cwd, cwd},
        {u"-dash.wav"_s, cwd + u"-dash.wav"_s},
        {u"up.wav"_s, cwd + u"../up.wav"_s},
    };
    ASSERT_EQ(q.size(), expected.size());
    for (qsizetype i = 0; i < q.size(); ++i) {
        EXPECT_EQ(q[i].display, expected[i].first) << i;
        EXPECT_EQ(q[i].entry, expected[i].second) << i;
    }
    // Without a current folder (it was removed) the arguments stay as given; the root joins
    // without a second "/".
    EXPECT_EQ(absoluteArgument(u"a.flac"_s, QString()), u"a.flac"_s);
    EXPECT_EQ(absoluteArgument(u"a.flac"_s, u"/"_s), u"/a.flac"_s);

    // argv is taken byte for byte: a Latin-1 name still encodes back to its own bytes.
    const char *argv[] = {"kestrelmarch", "/m/caf\xe9.flac", "/m/Album/"};
    const QStringList args = programArguments(3, argv);
    ASSERT_EQ(args.size(), 2);
    EXPECT_EQ(LocalPath::encode(args[0]), QByteArray("/m/caf\xe9.flac"));
    EXPECT_EQ(args[1], u"/m/Album/"_s);

    EXPECT_TRUE(firstArgumentIsLog({u"/logs/kestrelmarch.LOG"_s, u"a.flac"_s}));
    EXPECT_FALSE(firstArgumentIsLog({u"a.flac"_s, u"x.log"_s}));
    EXPECT_FALSE(firstArgumentIsLog({u"/logs.d/readme"_s}));
    EXPECT_FALSE(firstArgumentIsLog({}));
}

TEST_F(MainWindowTest, EightWindowsInOrderHiddenWithTheirNames)
{
    AppWindows w = createWindows(startup());
    const QList<QWidget *> all = w.inOrder();
    const QStringList names{u"MainFrm"_s,       u"OptionsFrm"_s, u"AboutFrm"_s, u"ShutdownFrm"_s,
                            u"CDRipTestForm"_s, u"LogShowFrm"_s, u"ColorFrm"_s, u"AskFrm"_s};
    ASSERT_EQ(all.size(), 8);
    for (int i = 0; i < 8; ++i) {
        ASSERT_NE(all[i], nullptr) << i;
        EXPECT_EQ(all[i]->objectName(), names[i]);
        EXPECT_EQ(QString::fromLatin1(all[i]->metaObject()->className()), u'T' + names[i]);
        EXPECT_FALSE(all[i]->isVisible()) << names[i].toStdString();
    }
    // The side windows were made after the main window, in this order.
    QStringList made;
    for (QObject *child : w.MainFrm->children()) {
        if (qobject_cast<QDialog *>(child))
            made << child->objectName();
    }
    EXPECT_EQ(made, names.mid(1));
}

TEST_F(MainWindowTest, TheSideWindowsOpenInTheMiddleOfTheScreenNotOverTheMainWindow)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"Language"_s)); // else the options dialog says so
    AppWindows w = createWindows(startup());
    w.MainFrm->show();
    w.MainFrm->setGeometry(0, 0, 320, 240); // in a corner, so the two places differ
    const QPoint middle = w.MainFrm->screen()->availableGeometry().center();
    QStringList boxes; // a box that opens fails the test instead of stopping it
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&boxes] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            boxes << box->text();
            box->reject();
        }
    });
    closer.start(10);
    for (QWidget *side : w.inOrder().mid(1)) {
        if (side->objectName() == u"CDRipTestForm"_s)
            continue; // asks the CD library as it opens; placed by the same rule
        side->show();
        const QPoint off = side->frameGeometry().center() - middle;
        EXPECT_LE(off.manhattanLength(), 1)
            << side->objectName().toStdString() << " is off by " << off.x() << ", " << off.y();
        side->hide();
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
}

TEST_F(MainWindowTest, ComponentsCarryTheirNamesAndCaptions)
{
    TMainFrm w(startup());
    const std::pair<const char *, const char *> buttons[] = {
        {"SelectBtn", "Directory"},
        {"FileSelectBtn", "File(s)"},
        {"AudioBtn", "Track(s) from audio CD"},
        {"OptionBtn", "Options"},
        {"VerifyBtn", "Verify log file"},
        {"StartBtn", "START"},
        {"ShowLogBtn", "Show complete log"},
        {"ClearBtn", "Clear"},
        {"RemoveBtn", "Remove"},
        {"AboutBtn", "About"},
        {"ExitBtn", "Exit"},
    };
    for (const auto &[name, caption] : buttons) {
        auto *b = w.findChild<TjanColorButton *>(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(b->text(), QString::fromLatin1(caption));
    }
    const std::pair<const char *, const char *> labels[] = {
        {"ShutdownLabel", "Shutdown when finished"},
        {"SourceLabel", "Select source:"},
        {"EventLogLabel", "Event log"},
        {"ResultsLabel", "Results summary"},
        {"QueueLabel", "Queue"},
        {"InfoLabel", "Move:"},
        {"CTRLLabel", "CTRL+Up/Down"},
        {"TitleLabel", ""},
        {"StatusLabel", ""},
        {"TimerLabel", ""},
    };
    for (const auto &[name, caption] : labels) {
        auto *l = w.findChild<QLabel *>(QString::fromLatin1(name));
        ASSERT_NE(l, nullptr) << name;
        EXPECT_EQ(l->text(), QString::fromLatin1(caption)) << name;
    }
    for (const char *name : {"QueueList", "SumList", "DebugList", "EngBox"})
        EXPECT_NE(w.findChild<QListWidget *>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_NE(w.findChild<LogLines *>(u"List"_s), nullptr);
    for (const char *name : {"GPB", "PB", "WaitingPB"})
        EXPECT_NE(w.findChild<QProgressBar *>(QString::fromLatin1(name)), nullptr) << name;
    for (const char *name : {"Splitter1", "Splitter2"})
        EXPECT_NE(w.findChild<QSplitterHandle *>(QString::fromLatin1(name)), nullptr) << name;
    for (const char *name : {"JvGradient1", "Logo", "Bevel1", "AlapPanel", "BalPanel", "QueuePanel",
                             "KozepPanel", "DebugPanel", "JobbPanel", "ShutdownCB", "Tray",
                             "TrayPopup", "MenuShow1", "MenuExit1", "Timer1"})
        EXPECT_NE(w.findChild<QObject *>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(w.RemoveBtn->toolTip(), u"Remove selected item"_s);
    EXPECT_TRUE(w.StartBtn->font().bold());
    EXPECT_EQ(w.EngBox->count(), MessageList::builtInText().size());
    EXPECT_TRUE(w.DebugPanel->isHidden());
    EXPECT_EQ(w.AlapPanel->handleWidth(), 5);
}

TEST_F(MainWindowTest, ShownWithVersionTextsAndHeaderLines)
{
    store({{"OpShutdown", 1}});
    TMainFrm w(startup());
    EXPECT_EQ(w.AppDir, dir.path() + u'/');
    EXPECT_EQ(w.VersionDotted, QString::fromLatin1(KM_VERSION));
    EXPECT_EQ(w.VersionText, versionTexts(QString::fromLatin1(KM_VERSION)).VersionText);
    activate(&w);
    EXPECT_EQ(w.windowTitle(), u"Kestrelmarch "_s + w.VersionText + u" - Orlund"_s);
    EXPECT_EQ(w.TitleLabel->text(), w.VersionText);
    EXPECT_TRUE(w.ShutdownCB->isChecked());
    EXPECT_FALSE(w.WaitingPB->isVisible());
    EXPECT_FALSE(w.PB->isVisible());
    EXPECT_EQ(w.LogTitle, u"KESTRELMARCH v"_s + w.VersionText + u" - by Orlund - "_s +
                              QString::fromLatin1(KM_AUTHOR_EMAIL));
    EXPECT_EQ(w.LogTildes, QString((u"KESTRELMARCH v"_s + w.VersionText).size(), u'~'));
    if (w.VersionText == u"2.0 beta (build 457)"_s) {
        EXPECT_EQ(w.LogTildes.size(), 34);
    }
    EXPECT_EQ(w.LogDoNotEdit, u"-=== DO NOT EDIT THIS FILE! ===-"_s);
    EXPECT_FALSE(QFile::exists(w.AppDir + u"temp.lng"_s)) << "the work file is removed";
}

TEST_F(MainWindowTest, EveryActivationReappliesStoredGeometry)
{
    store({{"OpWinWidth", 700}, {"OpWinHeight", 500}, {"OpWinSplit1", 210}, {"OpWinSplit2", 150}});
    TMainFrm w(startup());
    EXPECT_EQ(w.size(), QSize(700, 500)) << "a stored size is taken at creation";
    activate(&w);
    EXPECT_EQ(w.size(), QSize(700, 500));
    EXPECT_EQ(w.BalPanel->width(), 210);
    EXPECT_EQ(w.JobbPanel->width(), 150);

    // The user changes both; the next activation puts them back.
    w.resize(760, 560);
    w.AlapPanel->setSizes({120, 300, 200});
    QApplication::processEvents();
    EXPECT_EQ(w.JobbPanel->width(), 200);
    reactivate(&w);
    EXPECT_EQ(w.size(), QSize(700, 500));
    EXPECT_EQ(w.BalPanel->width(), 210);
    EXPECT_EQ(w.JobbPanel->width(), 150);
}

TEST_F(MainWindowTest, UnusableStoredSizesStillOpenOnScreen)
{
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    struct Case
    {
        qint32 width, height;
        QSize expected;
    };
    const Case cases[] = {
        {0, 0, {600, 460}}, // a first start: the minimum, not the designed size
        {-300, -1, {600, 460}},
        {50000, 40000, screen.expandedTo({600, 460})},
    };
    for (const Case &c : cases) {
        QFile::remove(dir.filePath(u"registry.ini"_s));
        if (c.width != 0)
            store({{"OpWinWidth", c.width}, {"OpWinHeight", c.height}, {"OpWinSplit1", 100000}});
        TMainFrm w(startup());
        activate(&w);
        EXPECT_EQ(w.size(), c.expected) << c.width;
        EXPECT_GE(w.JobbPanel->width(), 100) << "each panel keeps its minimum";
        EXPECT_GE(w.KozepPanel->width(), 100);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_TRUE(area.contains(w.frameGeometry().topLeft())) << c.width;
    }
}

TEST_F(MainWindowTest, CloseStoresTheGeometryWhenAsked)
{
    {
        TMainFrm w(startup());
        activate(&w);
        w.AlapPanel->setSizes({180, 200, 160});
        QApplication::processEvents();
        const int split1 = w.BalPanel->width();
        const int split2 = w.JobbPanel->width();
        QSignalSpy closed(&w, &TMainFrm::closed);
        EXPECT_TRUE(w.close());
        EXPECT_EQ(closed.count(), 1);
        Registry reg;
        ASSERT_TRUE(reg.openKey(false)) << "no key: OpSaveWindow counts as on";
        EXPECT_EQ(reg.readInteger(u"OpWinWidth"_s), 600);
        EXPECT_EQ(reg.readInteger(u"OpWinHeight"_s), 460);
        EXPECT_EQ(reg.readInteger(u"OpWinSplit1"_s), split1);
        EXPECT_EQ(reg.readInteger(u"OpWinSplit2"_s), split2);
        EXPECT_FALSE(reg.readBool(u"OpWindowMax"_s));
        EXPECT_TRUE(reg.valueExists(u"OpPresetPath"_s));
    }
    // A key made by one value only: OpSaveWindow is off, nothing is stored at close.
    QFile::remove(dir.filePath(u"registry.ini"_s));
    store({{"OpShutdownType", 1}});
    TMainFrm w(startup());
    activate(&w);
    w.close();
    Registry reg;
    ASSERT_TRUE(reg.openKey(false));
    EXPECT_FALSE(reg.valueExists(u"OpWinWidth"_s));
}

TEST_F(MainWindowTest, ClosingDuringARunAsksAndStopsTheRunFirst)
{
    TMainFrm w(startup());
    StandInRun run;
    w.setRunControl(&run);
    activate(&w);
    QSignalSpy closed(&w, &TMainFrm::closed);

    BoxAnswer no;
    answerNextBox(QMessageBox::No, &no);
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(no.seen);
    EXPECT_EQ(no.text, w.CustomMsg(66));
    EXPECT_EQ(no.title, w.CustomMsg(67));
    EXPECT_EQ(run.abortRequests, 0) << "No leaves the run going";
    EXPECT_TRUE(w.isVisible());

    BoxAnswer yes;
    answerNextBox(QMessageBox::Yes, &yes);
    EXPECT_FALSE(w.close()) << "the window waits for the run to stop";
    EXPECT_TRUE(yes.seen);
    EXPECT_EQ(run.abortRequests, 1);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(closed.count(), 0);
    EXPECT_FALSE(w.close()) << "a second close while stopping asks nothing more";
    EXPECT_EQ(run.abortRequests, 1);

    run.end();
    EXPECT_TRUE(closed.wait(5000));
    EXPECT_FALSE(w.isVisible());

    // Without a run the window closes without a question.
    TMainFrm idle(startup());
    StandInRun none;
    none.running = false;
    idle.setRunControl(&none);
    activate(&idle);
    EXPECT_TRUE(idle.close());
}

TEST_F(MainWindowTest, CommandLineIsQueuedAtTheFirstActivationOnly)
{
    TMainFrm w(startup({u"/media/song.FLAC"_s, u"/media/Music"_s, u"notes.txt"_s}));
    QSignalSpy started(w.StartBtn, &QAbstractButton::clicked);
    EXPECT_TRUE(w.FirstActivate);
    activate(&w);
    EXPECT_EQ(w.queue.QueueList(), (QStringList{u"song.FLAC"_s, u"/media/Music/"_s}));
    EXPECT_EQ(w.queue.QueuePaths(), (QStringList{u"/media/song.FLAC"_s, u"/media/Music/"_s}));
    EXPECT_EQ(w.QueueList->count(), 2);
    EXPECT_FALSE(w.FirstActivate);
    EXPECT_TRUE(started.wait(5000)) << "a run starts as a click on START does";
    reactivate(&w);
    QApplication::processEvents();
    EXPECT_EQ(w.queue.count(), 2) << "nothing is queued twice";
    EXPECT_EQ(started.count(), 1);
}

TEST_F(MainWindowTest, LogFirstArgumentQueuesNothing)
{
    // The verification itself reports in a box while the window is created.
    BoxAnswer box;
    answerNextBox(QMessageBox::Ok, &box);
    TMainFrm w(startup({u"/logs/kestrelmarch.log"_s, u"a.flac"_s}));
    EXPECT_TRUE(box.seen);
    EXPECT_TRUE(w.CmdLineVerify);
    EXPECT_FALSE(w.HaveVerifyPath);
    EXPECT_EQ(w.VerifyPath, u"/logs/kestrelmarch.log"_s);
    QSignalSpy started(w.StartBtn, &QAbstractButton::clicked);
    activate(&w);
    QApplication::processEvents();
    EXPECT_EQ(w.queue.count(), 0);
    EXPECT_EQ(started.count(), 0);
}

TEST_F(MainWindowTest, UnwritableProgramFolderIsReportedAndTheWindowStillOpens)
{
    QFile blocker(dir.filePath(u"plainfile"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TMainFrm::Startup s = startup();
    s.appDir = dir.filePath(u"plainfile/Kestrelmarch"_s); // no folder can be made here
    BoxAnswer box;
    answerNextBox(QMessageBox::Ok, &box);
    TMainFrm w(s);
    EXPECT_TRUE(box.seen);
    EXPECT_TRUE(box.text.contains(s.appDir)) << box.text.toStdString();
    EXPECT_EQ(box.title, u"Kestrelmarch"_s);
    EXPECT_TRUE(w.DebugPanel->isHidden());
    // The activation meets the same failure: one box, not one per activation.
    BoxAnswer again;
    answerNextBox(QMessageBox::Ok, &again);
    w.show();
    w.activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return again.seen; }, 5000));
    EXPECT_EQ(again.text, box.text);
    BoxAnswer third;
    answerNextBox(QMessageBox::Ok, &third);
    reactivate(&w);
    QTest::qWait(300);
    EXPECT_FALSE(third.seen);
    QApplication::processEvents();
    EXPECT_TRUE(w.isVisible());
}

TEST_F(MainWindowTest, ShutdownBoxIsStoredAtEveryClick)
{
    TMainFrm w(startup());
    activate(&w);
    EXPECT_FALSE(w.ShutdownCB->isChecked());
    QTest::mouseClick(w.ShutdownLabel, Qt::LeftButton);
    EXPECT_TRUE(w.ShutdownCB->isChecked());
    EXPECT_TRUE(w.options.OpShutdown);
    Registry reg;
    ASSERT_TRUE(reg.openKey(false));
    EXPECT_TRUE(reg.readBool(u"OpShutdown"_s));
    w.ShutdownCB->click();
    EXPECT_FALSE(w.options.OpShutdown);
    ASSERT_TRUE(reg.openKey(false));
    EXPECT_FALSE(reg.readBool(u"OpShutdown"_s));
}

TEST_F(MainWindowTest, BroughtToFrontFromMinimisedOrHidden)
{
    TMainFrm w(startup());
    activate(&w);
    w.showMinimized();
    QApplication::processEvents();
    w.bringToFront();
    EXPECT_FALSE(w.isMinimized());
    EXPECT_TRUE(w.isVisible());
    w.hide(); // as in the tray
    w.bringToFront();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w, 5000));
}

TEST_F(MainWindowTest, ColumnsAtTheirNarrowestShowTheirWholeHeader)
{
    TMainFrm w(startup());
    activate(&w);
    const auto expectWhole = [&](const char *when) {
        for (const QList<int> &sizes : {QList<int>{1, 10000, 1}, QList<int>{10000, 1, 10000}}) {
            w.AlapPanel->setSizes(sizes);
            QApplication::processEvents();
            for (QWidget *panel : {w.BalPanel, w.KozepPanel, w.JobbPanel})
                EXPECT_GE(panel->width(), 100) << when << panel->objectName().toStdString();
            for (QWidget *part : std::initializer_list<QWidget *>{w.QueueLabel, w.ClearBtn, w.EventLogLabel,
                                                                  w.ShowLogBtn, w.ResultsLabel})
                EXPECT_GE(part->width(), part->sizeHint().width())
                    << when << ": " << part->objectName().toStdString() << " is cut";
        }
    };
    expectWhole("built-in captions");
    // Longer captions, as a language file gives them, widen the narrowest column.
    w.ResultsLabel->setText(u"Zusammenfassung der Ergebnisse"_s);
    w.ShowLogBtn->setText(u"Vollständiges Protokoll anzeigen"_s);
    QApplication::processEvents();
    expectWhole("longer captions");
}
