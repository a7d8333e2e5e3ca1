#include "CommandLine.h"

#include "LocalPath.h"
#include "QueueEntry.h"
#include "QueueRules.h"

#include <climits>
#include <unistd.h>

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

QString absoluteArgument(const QString &argument, const QString &currentFolder)
{
    if (argument.startsWith(u'/') || currentFolder.isEmpty())
        return argument;
    QStringView rest(argument);
    while (rest.startsWith(u"./"))
        rest = rest.sliced(2);
    if (rest == u".")
        rest = {};
    QString path = currentFolder;
    if (!path.endsWith(u'/'))
        path += u'/';
    return path.append(rest);
}

QString currentFolder()
{
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) ? LocalPath::decode(QByteArrayView(buffer)) : QString();
}

QList<QueuedArgument> queuedArguments(const QStringList &arguments,
                                      const QString &currentFolder)
{
    static const QStringList audio{u"APE"_s, u"FLAC"_s, u"SHN"_s, u"PAC"_s, u"WAV"_s};
    QList<QueuedArgument> queued;
    for (const QString &given : arguments) {
        if (given.isEmpty())
            continue; // it would queue "/", the whole file system
        // The kind by the argument as given: "." names a folder wherever it is.
        const QString ext = argumentExtension(given);
        const QString argument = absoluteArgument(given, currentFolder);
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
