/*
 * Hands an address to the desktop's xdg-open once its scheme has been checked. open() runs
 * isOpenable() itself, so a caller need not ask first; mailtoAddress() only builds the link text
 * and starts nothing. No state is kept between calls.
 */
#include "Browser.h"

#include <QProcess>
#include <QStandardPaths>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Browser {

bool isOpenable(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    // A mail link has no host: QUrl keeps the address in the path, so "mailto:" alone is refused
    // here.
    if (scheme == "mailto"_L1)
        return !url.path().isEmpty();
    return (scheme == "http"_L1 || scheme == "https"_L1) && !url.host().isEmpty();
}

QString mailtoAddress(const QString &address)
{
    const bool plain =
        !address.isEmpty() && std::none_of(address.begin(), address.end(), [](QChar c) {
            return c.isSpace() || c.category() == QChar::Other_Control ||
                   c.category() == QChar::Other_Format || u"?&#%/"_s.contains(c);
        });
    return plain ? "mailto:"_L1 + address : QString();
}

bool open(const QUrl &url)
{
    if (!isOpenable(url))
        return false;
    const QString handler = QStandardPaths::findExecutable(u"xdg-open"_s);
    if (handler.isEmpty())
        return false;
    // The encoded form begins with its scheme, never with "-": the handler cannot take it
    // for an option.
    QProcess process;
    process.setProgram(handler);
    process.setArguments({url.toString(QUrl::FullyEncoded)});
    // The detached handler can outlive this program, so its streams go to the null device instead
    // of being inherited.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached();
}

} // namespace Browser
