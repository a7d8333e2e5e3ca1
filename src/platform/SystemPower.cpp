/*
 * Turns a stored number into a power action and an action into a command line, without running
 * anything, and hands out the performing object through a factory pointer that starts null and
 * falls back to an inert object.
 */
#include "SystemPower.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// Stands in until the program's entry installs the real actions.
class NoSystemPower : public SystemPower
{
public:
    bool available() override { return false; }
    void perform(PowerAction) override {}
};

SystemPowerFactory g_factory = nullptr;

} // namespace

std::optional<PowerAction> powerActionFor(int shutdownType)
{
    switch (shutdownType) {
    case 0:
        return PowerAction::PowerOff;
    case 1:
        return PowerAction::Reboot;
    case 2:
        return PowerAction::LogOff;
    default:
        return std::nullopt;
    }
}

PowerCommand powerCommand(PowerAction action, const QString &sessionId)
{
    switch (action) {
    case PowerAction::PowerOff:
        return {u"systemctl"_s, {u"poweroff"_s}};
    case PowerAction::Reboot:
        return {u"systemctl"_s, {u"reboot"_s}};
    case PowerAction::LogOff:
        break;
    }
    static const QRegularExpression plainName(u"^[A-Za-z0-9]+$"_s);
    // The id goes into the command only when it consists of ASCII letters and digits: "c2" is
    // kept, while "a-b" becomes an empty string. The argument list keeps two entries either way.
    const QString session = plainName.match(sessionId).hasMatch() ? sessionId : QString();
    return {u"loginctl"_s, {u"terminate-session"_s, session}};
}

void setSystemPowerFactory(SystemPowerFactory factory)
{
    g_factory = factory;
}

std::unique_ptr<SystemPower> createSystemPower()
{
    if (g_factory)
        return g_factory();
    return std::make_unique<NoSystemPower>();
}
