#pragma once
// Opens a web address or a mail address with the desktop's handler (xdg-open), the way the
// shell opens a link. The address is one argument of the handler, never part of a command
// line, and only web and mail addresses are handed on: an address from a language file or
// a downloaded file cannot name a local program or an option of the handler.

#include <QString>
#include <QStringList>

class Browser
{
public:
    virtual ~Browser() = default;

    // The desktop's handler; tests hand their own Browser to the part that opens links.
    static Browser &desktop();

    // True for an "http:", "https:" or "mailto:" address with something after the scheme.
    static bool isOpenable(const QString &address);

    // Hands address to the handler. False when it is not openable or the handler could not
    // be started.
    bool open(const QString &address);

protected:
    // Starts program with args, detached; false when it could not be started.
    virtual bool startDetached(const QString &program, const QStringList &args);
};
