#include "CommandLine.h"

#include "LocalPath.h"
#include "QueueEntry.h"
#include "QueueRules.h"

using namespace Qt::StringLiterals;

QString argumentExtension(const QString &argument)
{
    const qsizetype slash = argument.lastIndexOf(u'/');
    const qsizetype dot = argument.lastIndexOf(u'.');
    if (dot < 0 || dot < slash)
        return {};
    return argument.mid(dot + 1).toUpper();
}

bool firstArgumentIsLog(const QStringList &arguments)
{
    return !arguments.isEmpty() && argumentExtension(arguments.first()) == "LOG"_L1;
}

QList<QueuedArgument> queuedArguments(const QStringList &arguments)
{
    static const QStringList audio{u"APE"_s, u"FLAC"_s, u"SHN"_s, u"PAC"_s, u"WAV"_s};
    QList<QueuedArgument> queued;
    for (const QString &argument : arguments) {
        if (argument.isEmpty())
            continue; // it would queue "/", the whole file system
        const QString ext = argumentExtension(argument);
        if (ext.isEmpty()) {
            // A folder; one that already ends with "/" (as shells complete folder names)
            // gets no second one, which would split its files' folder part from others'.
            const QString folder = folderEntry(argument);
            queued.append({entryDisplayText(folder), folder});
        } else if (audio.contains(ext)) {
            queued.append({entryFileName(argument), argument});
        }
    }
    return queued;
}

QStringList programArguments(int argc, const char *const *argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(LocalPath::decode(QByteArrayView(argv[i])));
    return arguments;
}
