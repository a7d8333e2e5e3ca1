/*
 * Looks up numbered messages by position, first in the active language's lines and then in the
 * built-in English ones. The built-in texts are read from the program's resources on first use and
 * kept in function statics. Formatting checks the chosen template against the English one of the
 * same number.
 */
#include "MessageList.h"

#include "ProfileIni.h"

#include <QFile>

namespace {

QString valueOf(const QString &line)
{
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? QString() : line.mid(eq + 1);
}

} // namespace

QString MessageList::builtInResourcePath()
{
    return QStringLiteral(":/lang/English.lng");
}

const QStringList &MessageList::builtInText()
{
    static const QStringList lines = [] {
        QFile file(builtInResourcePath());
        if (!file.open(QIODevice::ReadOnly))
            qFatal("The built-in language text is missing from the program");
        QStringList result = QString::fromUtf8(file.readAll()).split(u'\n');
        // Text that ends with a line break splits into one empty piece too many: "a\nb\n" gives
        // "a", "b" and "".
        if (!result.isEmpty() && result.last().isEmpty())
            result.removeLast();
        return result;
    }();
    return lines;
}

const QStringList &MessageList::builtInMessages()
{
    static const QStringList messages = [] {
        const ProfileIni ini(builtInResourcePath());
        QStringList result;
        for (const QString &line : ini.readSectionValues(QStringLiteral("CustomMessages")))
            result.append(valueOf(line));
        // CustomMsg and Format index this list with any n below Count, so a shorter one must not
        // get past here.
        if (result.size() != Count)
            qFatal("The built-in language text holds %d messages, not %d",
                   int(result.size()), Count);
        return result;
    }();
    return messages;
}

QString MessageList::CustomMsg(int n) const
{
    if (n < 0 || n >= Count)
        return QString();
    // Only a missing line falls back to English; a line with nothing after its "=" gives empty
    // text.
    if (n < CustomMessages.size())
        return valueOf(CustomMessages[n]);
    return builtInMessages()[n];
}

QString MessageList::Format(int n, const QList<MessageArg> &args) const
{
    const QString trusted = (n >= 0 && n < Count) ? builtInMessages()[n] : QString();
    return FormatMessage(CustomMsg(n), trusted, args);
}
