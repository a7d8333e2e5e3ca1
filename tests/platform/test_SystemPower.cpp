// The power actions' commands, and that nothing but the program's entry can install the
// real ones: in a test every power object refuses.
#include "SystemPower.h"

#include "TestHelpers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(SystemPower, ShutdownTypesNameTheirActions)
{
    EXPECT_EQ(powerActionFor(0), PowerAction::PowerOff);
    EXPECT_EQ(powerActionFor(1), PowerAction::Reboot);
    EXPECT_EQ(powerActionFor(2), PowerAction::LogOff);
    for (int other : {-1, 3, 255})
        EXPECT_FALSE(powerActionFor(other).has_value()) << other;
}

TEST(SystemPower, CommandsAreArgumentLists)
{
    struct Case
    {
        PowerAction action;
        QString session;
        QString program;
        QStringList arguments;
    };
    const Case cases[] = {
        {PowerAction::PowerOff, u"3"_s, u"systemctl"_s, {u"poweroff"_s}},
        {PowerAction::Reboot, {}, u"systemctl"_s, {u"reboot"_s}},
        {PowerAction::LogOff, u"c2"_s, u"loginctl"_s, {u"terminate-session"_s, u"c2"_s}},
        // No session, or one that is no plain name: loginctl's own session.
        {PowerAction::LogOff, {}, u"loginctl"_s, {u"terminate-session"_s, QString()}},
        {PowerAction::LogOff, u"--all"_s, u"loginctl"_s, {u"terminate-session"_s, QString()}},
        {PowerAction::LogOff, u"1 2"_s, u"loginctl"_s, {u"terminate-session"_s, QString()}},
    };
    for (const Case &c : cases) {
        const PowerCommand cmd = powerCommand(c.action, c.session);
        EXPECT_EQ(cmd.program, c.program);
        EXPECT_EQ(cmd.arguments, c.arguments) << c.session.toStdString();
    }
}

TEST(SystemPower, WithoutTheProgramsEntryNothingCanAct)
{
    const std::unique_ptr<SystemPower> power = createSystemPower();
    ASSERT_TRUE(power);
    EXPECT_FALSE(power->available());
}
