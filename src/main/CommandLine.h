#pragma once
// The command line's arguments as the main window takes them: a first argument with the
// extension ".log" (in any case) is a log to verify; otherwise every argument with one of
// the five audio extensions is queued as a file, one without extension as a folder, and
// the rest is ignored. A relative path is queued joined to the current folder, so its
// entries have a folder (and a volume) of their own.

#include <QList>
#include <QString>
#include <QStringList>

// The extension after the last "." of the text after the last "/", upper-cased, without
// the dot; empty when there is none.
QString argumentExtension(const QString &argument);

bool firstArgumentIsLog(const QStringList &arguments);

// The argument from the root: a relative one is joined to currentFolder byte for byte (no
// link is resolved, nothing else is tidied), where a leading "./" and a lone "." stand for
// the folder itself. Unchanged when it is absolute or currentFolder is empty.
QString absoluteArgument(const QString &argument, const QString &currentFolder);

// The process's current folder as the system names it (LocalPath's text; QDir::currentPath
// would replace bytes that are not UTF-8); empty when it cannot be had (a removed folder).
QString currentFolder();

struct QueuedArgument
{
    QString display; // the file name, or the folder with its "/"
    QString entry;   // the absolute path, or the absolute folder with its "/"
};
QList<QueuedArgument> queuedArguments(const QStringList &arguments,
                                      const QString &currentFolder);

// The program's arguments (without the program itself) from main's argv, byte for byte: a
// file name that is not UTF-8 still names its file (QCoreApplication::arguments() would
// replace such bytes).
QStringList programArguments(int argc, const char *const *argv);
