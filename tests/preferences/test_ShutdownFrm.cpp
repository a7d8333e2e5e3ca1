// The shutdown countdown: fifteen ticks to the action OpShutdownType names, Cancel, the
// close box, a refused power request (message 110), a type that names no action, and a
// language file's caption for the count.
#include "ShutdownUnit.h"

#include "JanColorButton.h"
#include "LanguageApply.h"
#include "MessageList.h"
#include "Options.h"
#include "PowerRecorder.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Each test gets a fresh fixture. The options and messages are declared before the form, which
// receives pointers to them, so they are destroyed after it.
class ShutdownFrmTest : public ::testing::Test
{
protected:
    Options options;
    MessageList messages;
    TShutdownFrm frm;
    // Not owned here: the form takes the recorder in SetUp, and this pointer is valid only while
    // the form keeps it.
    PowerRecorder *power = nullptr;
    QStringList errors;

    void SetUp() override
    {
        frm.attach(&options, &messages);
        auto recorder = std::make_unique<PowerRecorder>();
        // The raw pointer has to be taken before the move, which leaves the unique_ptr empty.
        power = recorder.get();
        frm.setSystemPower(std::move(recorder));
        frm.showError = [this](const QString &text) { errors << text; };
    }

    QString count() const { return frm.CountLabel->text(); }
    // Calls the timer's handler directly, so a test can run through fifteen ticks without waiting
    // for real seconds.
    void tick(int times)
    {
        for (int i = 0; i < times; ++i)
            frm.StopTimerTimer();
    }
};

} // namespace

TEST_F(ShutdownFrmTest, TheWindowAsDesigned)
{
    EXPECT_EQ(frm.objectName(), u"ShutdownFrm"_s);
    EXPECT_EQ(frm.windowTitle(), u"Shutdown initiated"_s);
    EXPECT_EQ(count(), u"15"_s);
    EXPECT_EQ(frm.PreLabel->text(), u"The system will shut down in"_s);
    EXPECT_EQ(frm.SecLabel->text(), u"seconds"_s);
    EXPECT_EQ(frm.CancelBtn->text(), u"Cancel"_s);
    EXPECT_EQ(frm.StopTimer->interval(), 1000);
    EXPECT_FALSE(frm.StopTimer->isActive());
    EXPECT_TRUE(frm.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(frm.isModal());
}

TEST_F(ShutdownFrmTest, TheFifteenthTickPerformsTheChosenAction)
{
    const std::pair<int, PowerAction> cases[] = {
        {0, PowerAction::PowerOff}, {1, PowerAction::Reboot}, {2, PowerAction::LogOff}};
    for (const auto &[type, action] : cases) {
        options.OpShutdownType = quint8(type);
        power->performed.clear();
        // The previous case ended at 0; Cancel puts the count back to 15 before the next start.
        frm.CancelBtnclick();
        frm.startCountdown();
        ASSERT_TRUE(frm.StopTimer->isActive());
        tick(1);
        EXPECT_EQ(count(), u"14"_s);
        // One tick and thirteen more make fourteen, so the count is 15 - 14 = 1 and nothing may
        // have been performed yet.
        tick(13);
        EXPECT_EQ(count(), u"1"_s);
        EXPECT_TRUE(power->performed.empty()) << type;
        tick(1);
        EXPECT_EQ(count(), u"0"_s);
        EXPECT_FALSE(frm.StopTimer->isActive());
        ASSERT_EQ(power->performed.size(), 1u) << type;
        EXPECT_EQ(power->performed.front(), action) << type;
    }
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ShutdownFrmTest, TheTypeIsReadAtZero)
{
    options.OpShutdownType = 0;
    frm.startCountdown();
    tick(10);
    // Ten ticks have passed with type 0 and five remain. The expected Reboot shows that the type
    // is not captured when the countdown starts.
    options.OpShutdownType = 1; // saved in the options dialog during the countdown
    tick(5);
    ASSERT_EQ(power->performed.size(), 1u);
    EXPECT_EQ(power->performed.front(), PowerAction::Reboot);
}

// The label only displays the count, which must not be read back from its text. With the caption
// "2", a count taken from the label would act after two ticks instead of fifteen.
TEST_F(ShutdownFrmTest, ACaptionForTheCountNeverShortensIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A translated number, Arabic-Indic digits, nothing, and a number that is not the count.
    for (const QByteArray caption : {"quince", "\xd9\xa1\xd9\xa5", "", "2"}) {
        const QString path = dir.filePath(u"count.lng"_s);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[ShutdownFrm]\r\nCountLabel=" + caption + "\r\n");
        f.close();
        // Cancel comes before the language file because it writes 15 to the label and would
        // otherwise overwrite the caption under test.
        frm.CancelBtnclick();
        MessageList applied;
        LanguageApply::applyLanguageFile(path, applied);
        ASSERT_EQ(count(), QString::fromUtf8(caption)) << "the walk reaches the label";

        frm.startCountdown();
        EXPECT_EQ(count(), u"15"_s) << caption.constData();
        tick(1);
        EXPECT_EQ(count(), u"14"_s) << caption.constData();
        // The caption now replaces the displayed 14 in mid-countdown. Thirteen more ticks must
        // still lead to 1, with the action on the one after.
        LanguageApply::applyLanguageFile(path, applied); // the main window activated again
        tick(13);
        EXPECT_TRUE(power->performed.empty()) << caption.constData();
        EXPECT_EQ(count(), u"1"_s);
        tick(1);
        EXPECT_EQ(power->performed.size(), 1u) << caption.constData();
        power->performed.clear();
    }
}

TEST_F(ShutdownFrmTest, ATypeThatNamesNoActionDoesNothing)
{
    // The types that name an action are 0, 1 and 2; with 7 the count still runs down to 0, without
    // an action or an error.
    options.OpShutdownType = 7;
    frm.startCountdown();
    tick(15);
    EXPECT_TRUE(power->performed.empty());
    EXPECT_EQ(count(), u"0"_s);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ShutdownFrmTest, CancelHidesAndTheNextShowingCountsFrom15)
{
    frm.startCountdown();
    EXPECT_TRUE(frm.isVisible());
    tick(6);
    // Clicks the real button, so its connection to the handler is covered too; other tests call
    // CancelBtnclick directly.
    frm.CancelBtn->click();
    EXPECT_FALSE(frm.isVisible());
    EXPECT_FALSE(frm.StopTimer->isActive());
    EXPECT_EQ(count(), u"15"_s);
    frm.startCountdown();
    tick(1);
    EXPECT_EQ(count(), u"14"_s);
    EXPECT_TRUE(power->performed.empty());
}

TEST_F(ShutdownFrmTest, TheTimerCountsAndTheCloseBoxDoesNotStopIt)
{
    // Here the real timer drives the count. Fifteen ticks of 5 ms take about 75 ms, so the 5000 ms
    // below is only an upper limit.
    frm.StopTimer->setInterval(5);
    frm.startCountdown();
    frm.close();
    EXPECT_FALSE(frm.isVisible());
    EXPECT_TRUE(frm.StopTimer->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(!power->performed.empty(), 5000);
    EXPECT_EQ(power->performed.size(), 1u);
    EXPECT_EQ(count(), u"0"_s);
    EXPECT_FALSE(frm.StopTimer->isActive());
}

TEST_F(ShutdownFrmTest, AShowingDuringTheCountdownDoesNotRestartIt)
{
    frm.startCountdown();
    tick(4);
    // The wait of 150 ms is shorter than the one-second interval, so no real tick falls in it and
    // the count stays at 15 - 4 = 11. A restarted timer would have nearly the full interval left
    // again, which the last comparison would catch.
    const int remaining = frm.StopTimer->remainingTime();
    QTest::qWait(150);
    frm.startCountdown(); // another run has ended meanwhile
    EXPECT_EQ(count(), u"11"_s);
    EXPECT_LT(frm.StopTimer->remainingTime(), remaining);
}

// A refused fifteenth tick leaves the count at 1, with the timer stopped and the window still
// showing. The next start continues from that 1 rather than from 15, so a single tick retries the
// action and reaches 0.
TEST_F(ShutdownFrmTest, ARefusedPowerRequestKeepsOneAndActsAtTheNextShowingsFirstTick)
{
    power->isAvailable = false;
    frm.startCountdown();
    tick(15);
    // Must be an ASSERT, since front() on an empty list is undefined.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.front(), u"Error while opening the process token!"_s);
    EXPECT_TRUE(power->performed.empty());
    EXPECT_EQ(count(), u"1"_s);
    EXPECT_FALSE(frm.StopTimer->isActive());
    EXPECT_TRUE(frm.isVisible());

    power->isAvailable = true;
    frm.startCountdown();
    tick(1);
    EXPECT_EQ(power->performed.size(), 1u);
    EXPECT_EQ(count(), u"0"_s);
}

// Uses no fixture, so no recorder is installed: the form's own default power object must exist but
// report itself unavailable.
TEST(ShutdownFrmPower, ATestReachesNoRealPowerActions)
{
    TShutdownFrm frm;
    ASSERT_TRUE(frm.systemPower());
    EXPECT_FALSE(frm.systemPower()->available());
}
