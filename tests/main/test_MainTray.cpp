// The tray: minimised with OpTray on the window hides behind the icon; a left double
// click, "Show" or a balloon click brings it back; "Exit" closes the window (asking during
// a run); the icon's hint; the shutdown box's countdown hand-over.
#include "../engine/EngineTestSupport.h"

#include "AppWindows.h"
#include "JanColorButton.h"
#include "MainTray.h"
#include "RunControl.h"
#include "ShutdownUnit.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Each test gets its own program windows, with the main window already exposed and its settings
// kept in a fresh temporary folder. The tests then set the option in memory, minimise, send a tray
// event directly and compare three separate facts: the tray object's own state, the icon's
// visibility and the window's visibility. No real notification area or mouse is involved, because
// the availability check is replaced and the signals are emitted by hand.
class MainTrayTest : public ::testing::Test
{
protected:
    // Members are destroyed in reverse order, so the windows go before the folder that holds their
    // registry file. Keep this one first.
    QTemporaryDir dir;
    AppWindows windows;
    // Borrowed from windows.MainFrm, which owns the window, so it is valid only while that member
    // lives.
    TMainFrm *w = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Must be set before createWindows, so that the windows read this empty store and not one
        // left by an earlier test.
        qputenv("KESTRELMARCH_REGISTRY", dir.filePath(u"registry.ini"_s).toUtf8());
        TMainFrm::Startup s;
        s.appDir = dir.path();
        s.arguments = QStringList();
        windows = createWindows(s);
        w = windows.MainFrm.get();
        // The offscreen platform has no notification area; this desktop has one.
        w->tray().setTrayAvailable([] { return true; });
        w->show();
        // A failed assertion here makes GoogleTest skip the test body, so no test runs against a
        // window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w, 5000));
    }

    void minimise()
    {
        w->showMinimized();
        QCoreApplication::processEvents(); // the queued hide
    }
    bool iconShown() const { return w->Tray->isVisible(); }
};

} // namespace

TEST_F(MainTrayTest, WithTheOptionOffMinimisingLeavesTheWindowOnTheTaskBar)
{
    w->options.OpTray = false;
    minimise();
    EXPECT_FALSE(w->tray().InTray());
    EXPECT_FALSE(iconShown());
    // Qt still counts a minimised window as visible. This is what tells plain minimising apart
    // from hiding in the tray, where isVisible() is false.
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->isMinimized());
}

TEST_F(MainTrayTest, WithTheOptionOnTheWindowGoesToTheTrayAndALeftDoubleClickBringsItBack)
{
    w->options.OpTray = true; // as saved by the options dialog: counts at this minimise
    minimise();
    EXPECT_TRUE(w->tray().InTray());
    EXPECT_TRUE(iconShown());
    EXPECT_FALSE(w->isVisible());

    // Any button but the left must leave the window hidden, so the right button is tried while
    // there is still something to restore.
    w->tray().TrayDblClick(Qt::RightButton);
    EXPECT_TRUE(w->tray().InTray());
    EXPECT_FALSE(w->isVisible());

    w->tray().TrayDblClick(Qt::LeftButton);
    EXPECT_FALSE(w->tray().InTray());
    EXPECT_FALSE(iconShown());
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->isMinimized());

    // Out of the tray, a double click does nothing.
    w->tray().TrayDblClick(Qt::LeftButton);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(iconShown());
}

TEST_F(MainTrayTest, ShowInTheMenuAndABalloonClickRestoreAsADoubleClick)
{
    w->options.OpTray = true;
    // Pass 0 uses the menu, 1 the balloon and 2 the icon's own signal; the pass number is printed
    // on failure to name the route.
    for (int way = 0; way < 3; ++way) {
        minimise();
        ASSERT_TRUE(w->tray().InTray()) << way;
        if (way == 0)
            w->MenuShow1->trigger();
        else if (way == 1)
            Q_EMIT w->Tray->messageClicked();
        else
            Q_EMIT w->Tray->activated(QSystemTrayIcon::DoubleClick);
        EXPECT_FALSE(w->tray().InTray()) << way;
        EXPECT_TRUE(w->isVisible()) << way;
        EXPECT_FALSE(iconShown()) << way;
        // The window system reports the restore before the user minimises again.
        QTest::qWait(20);
    }
}

TEST_F(MainTrayTest, AClickRestoresOnTraysThatReportNoDoubleClick)
{
    using R = QSystemTrayIcon::ActivationReason;
    struct Case
    {
        TrayKind kind;
        R reason;
        bool restores;
    };
    const Case cases[] = {
        {TrayKind::Classic, R::DoubleClick, true},
        {TrayKind::Classic, R::Trigger, false}, // the first half of a double click
        {TrayKind::StatusNotifier, R::Trigger, true},
        {TrayKind::StatusNotifier, R::DoubleClick, true},
        {TrayKind::Unknown, R::Trigger, true},
        {TrayKind::Unknown, R::DoubleClick, true},
        {TrayKind::StatusNotifier, R::Context, false},
        {TrayKind::StatusNotifier, R::MiddleClick, false},
        {TrayKind::Unknown, R::Context, false},
    };
    w->options.OpTray = true;
    for (const Case &c : cases) {
        // The kind is copied into the lambda, so the stored function does not depend on the loop's
        // reference.
        w->tray().setTrayKind([kind = c.kind] { return kind; });
        minimise();
        ASSERT_TRUE(w->tray().InTray());
        Q_EMIT w->Tray->activated(c.reason);
        // For Classic with Trigger the window stays in the tray, so !InTray() is false and matches
        // restores = false; with DoubleClick both sides are true.
        EXPECT_EQ(!w->tray().InTray(), c.restores) << int(c.kind) << " " << int(c.reason);
        EXPECT_EQ(w->isVisible(), c.restores) << int(c.kind) << " " << int(c.reason);
        // Cases that do not restore leave the window hidden; it is brought back here so that the
        // next minimise starts from a shown window.
        if (w->tray().InTray())
            w->tray().MenuShow1Click();
        QTest::qWait(20); // the window system reports the restore before the next minimise
    }
}

TEST_F(MainTrayTest, WithoutANotificationAreaTheWindowIsOnlyMinimised)
{
    w->options.OpTray = true;
    // Overrides the answer given in SetUp. With the option on, hiding the window now would leave
    // no icon to bring it back.
    w->tray().setTrayAvailable([] { return false; });
    minimise();
    EXPECT_FALSE(w->tray().InTray());
    EXPECT_FALSE(iconShown());
    EXPECT_TRUE(w->isVisible());
}

TEST_F(MainTrayTest, BroughtForwardByASecondStartTheWindowLeavesTheTray)
{
    w->options.OpTray = true;
    minimise();
    ASSERT_TRUE(w->tray().InTray());
    w->bringToFront();
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->tray().InTray());
    EXPECT_FALSE(iconShown());
}

TEST_F(MainTrayTest, TheHintAndTheBalloon)
{
    EXPECT_EQ(w->tray().hint(), u"Kestrelmarch "_s + w->VersionText);
    // Set while the icon is still hidden, so the later check shows that the text survives the move
    // into the tray.
    w->tray().setHint(u"Kestrelmarch - 40% (3 files left)"_s);
    EXPECT_EQ(w->Tray->toolTip(), u"Kestrelmarch - 40% (3 files left)"_s);
    w->options.OpTray = true;
    minimise();
    EXPECT_EQ(w->Tray->toolTip(), u"Kestrelmarch - 40% (3 files left)"_s); // kept in the tray
    w->tray().showBalloon(u"Kestrelmarch"_s, u"Finished"_s, 5000); // must not disturb anything
    EXPECT_TRUE(w->tray().InTray());
}

namespace {

// The test flips the flag to end the run. The abort callback is dropped, which is enough here
// because the question is only ever answered with No.
class StandInRun : public RunControl
{
public:
    bool running = true;
    bool runInProgress() const override { return running; }
    void requestAbort(std::function<void()>) override {}
};

// Answers the next message box with No and records its text.
void answerNextBoxNo(QString *text)
{
    // Call this before the action that opens the box: the modal box holds up the caller, and only
    // a timer running in its event loop can answer it. The string must outlive the timer, which is
    // deleted after the answer or after five seconds.
    auto *poll = new QTimer;
    poll->setInterval(10);
    QTimer::singleShot(5000, poll, &QObject::deleteLater);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, text] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        *text = box->text();
        // Stopped before the click, so that this timer cannot answer a second box.
        poll->stop();
        poll->deleteLater();
        box->button(QMessageBox::No)->click();
    });
    poll->start();
}

} // namespace

TEST_F(MainTrayTest, ExitInTheMenuClosesTheWindowAskingFirstDuringARun)
{
    w->options.OpTray = true;
    minimise();
    ASSERT_TRUE(w->tray().InTray());
    QSignalSpy closed(w, &TMainFrm::closed);

    StandInRun run;
    w->setRunControl(&run);
    QString asked;
    answerNextBoxNo(&asked);
    w->MenuExit1->trigger();
    EXPECT_EQ(asked, w->CustomMsg(66));
    // The question was asked and answered No, so the window must not have closed.
    EXPECT_EQ(closed.count(), 0);

    run.running = false;
    w->MenuExit1->trigger();
    EXPECT_EQ(closed.count(), 1);
    // The run object dies when this body returns, while the window lives on until the fixture is
    // destroyed, so the pointer has to be cleared first.
    w->setRunControl(nullptr);
}

TEST_F(MainTrayTest, TheShutdownBoxAndTheCountdownWindowTakeTheWindowsOptions)
{
    TShutdownFrm *countdown = windows.side.ShutdownFrm;
    ASSERT_TRUE(countdown);
    w->options.OpShutdownType = 2;
    // The countdown window reads the main window's mirror; with no power actions in a
    // test it reports message 110 in the end.
    QStringList errors;
    // Collecting into a list lets the comparison below also prove that the error came exactly
    // once.
    countdown->showError = [&errors](const QString &t) { errors << t; };
    countdown->startCountdown();
    // Ticks are made by direct calls, without waiting. The loop never returns to the event loop,
    // so the real timer cannot add ticks of its own.
    for (int i = 0; i < TShutdownFrm::StartCount; ++i)
        countdown->StopTimerTimer();
    EXPECT_EQ(errors, QStringList{w->CustomMsg(110)});
    countdown->CancelBtnclick();
}

namespace {

// A whole run through START, as the end of a run uses the tray and the countdown.
class RunEndTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    AppWindows windows;
    TMainFrm *w = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        qputenv("KESTRELMARCH_REGISTRY", dir.filePath(u"registry.ini"_s).toUtf8());
        TMainFrm::Startup s;
        // The program folder gets a shell line that prints one fixed verdict, so the outcome does
        // not depend on the audio.
        s.appDir = testsupport::makeProgramFolder(
            dir.path(), "echo 'This track looks like CDDA with probability 97%'\n");
        s.arguments = QStringList();
        windows = createWindows(s);
        w = windows.MainFrm.get();
        w->tray().setTrayAvailable([] { return true; });
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w, 5000));
        const QString song = dir.filePath(u"song.wav"_s);
        testsupport::makeWav(song, 0.1);
        // The queue takes the name to display and the full path separately.
        w->queue.append(u"song.wav"_s, song);
    }
};

} // namespace

TEST_F(RunEndTest, WithTheShutdownBoxTickedTheCountdownStarts)
{
    // click() emits clicked as a user's click does; setChecked() would not.
    w->ShutdownCB->click();
    ASSERT_TRUE(w->ShutdownCB->isChecked());
    // The checks follow without any wait, so they rely on the whole run having ended by the time
    // click() returns.
    w->StartBtn->click();
    TShutdownFrm *countdown = windows.side.ShutdownFrm;
    EXPECT_TRUE(countdown->isVisible());
    EXPECT_TRUE(countdown->StopTimer->isActive());
    EXPECT_EQ(countdown->CountLabel->text(), u"15"_s);
    // With the countdown pending the hint keeps the finished run's progress; without it, as in the
    // next test, the program's name and version come back.
    EXPECT_EQ(w->tray().hint(), u"Kestrelmarch [100%]"_s);
    countdown->CancelBtnclick();
}

TEST_F(RunEndTest, ARunInTheTrayEndsThereWithTheProgramsHint)
{
    w->options.OpTray = true;
    w->showMinimized();
    QCoreApplication::processEvents();
    ASSERT_TRUE(w->tray().InTray());
    w->StartBtn->click();
    // One queued file gives one summary line, which shows that the run really took place while the
    // window was hidden.
    EXPECT_EQ(w->SumList->count(), 1);
    EXPECT_TRUE(w->tray().InTray());
    EXPECT_FALSE(windows.side.ShutdownFrm->isVisible());
    EXPECT_EQ(w->tray().hint(), u"Kestrelmarch "_s + w->VersionText);
    // The end-of-run balloon's click brings the window back.
    Q_EMIT w->Tray->messageClicked();
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->tray().InTray());
}
