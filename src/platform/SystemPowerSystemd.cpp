#include "SystemPowerSystemd.h"

#include <QProcess>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

class SystemdPower : public SystemPower
{
public:
    bool available() override
    {
        // A power-less environment (a test run of the whole program, a demonstration)
        // switches the actions off for itself and every program it starts.
        if (qEnvironmentVariableIsSet("KESTRELMARCH_NO_POWER"))
            return false;
        return !QStandardPaths::findExecutable(u"systemctl"_s).isEmpty() &&
               !QStandardPaths::findExecutable(u"loginctl"_s).isEmpty();
    }

    void perform(PowerAction action) override
    {
        if (!available())
            return;
        const PowerCommand c = powerCommand(action, qEnvironmentVariable("XDG_SESSION_ID"));
        const QString program = QStandardPaths::findExecutable(c.program);
        if (!program.isEmpty())
            QProcess::startDetached(program, c.arguments);
    }
};

} // namespace

std::unique_ptr<SystemPower> createSystemdPower()
{
    return std::make_unique<SystemdPower>();
}
