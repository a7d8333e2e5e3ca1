#pragma once
// Shutting the computer down, rebooting it or logging the user off.
//
// The program's entry installs the real actions (SystemPowerSystemd.cpp, compiled into the
// program alone); no library holds them, so no test can reach them. Until they are
// installed createSystemPower() gives actions that are never available.

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

enum class PowerAction
{
    PowerOff = 0, // OpShutdownType 0
    Reboot = 1,   // 1
    LogOff = 2,   // 2
};

// The action for a stored shutdown type; nothing for a value other than 0, 1 or 2.
std::optional<PowerAction> powerActionFor(int shutdownType);

// The command that asks systemd for an action: "systemctl poweroff", "systemctl reboot",
// "loginctl terminate-session ID". sessionId is the caller's session (XDG_SESSION_ID); when
// it is empty or not a plain session name, the empty argument, which loginctl takes for the
// session it was started in.
struct PowerCommand
{
    QString program;
    QStringList arguments;
};
PowerCommand powerCommand(PowerAction action, const QString &sessionId);

class SystemPower
{
public:
    virtual ~SystemPower() = default;
    // Whether the system can be asked for power actions at all (the tools are there and
    // power actions are not switched off). False is reported to the user.
    virtual bool available() = 0;
    // Asks for the action and returns; the system may still refuse it (its policy, other
    // sessions), which is not reported.
    virtual void perform(PowerAction action) = 0;
};

using SystemPowerFactory = std::unique_ptr<SystemPower> (*)();
void setSystemPowerFactory(SystemPowerFactory factory);
std::unique_ptr<SystemPower> createSystemPower();
