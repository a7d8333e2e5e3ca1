#include "Browser.h"

#include <QProcess>
#include <QUrl>

using namespace Qt::StringLiterals;

Browser &Browser::desktop()
{
    static Browser handler;
    return handler;
}

bool Browser::isOpenable(const QString &address)
{
    const QString text = address.trimmed();
    if (text != address || text.isEmpty())
        return false;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == "mailto"_L1)
        return !url.path().isEmpty();
    return (scheme == "http"_L1 || scheme == "https"_L1) && !url.host().isEmpty();
}

bool Browser::open(const QString &address)
{
    if (!isOpenable(address))
        return false;
    return startDetached(u"xdg-open"_s, {address});
}

bool Browser::startDetached(const QString &program, const QStringList &args)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(args);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached();
}
