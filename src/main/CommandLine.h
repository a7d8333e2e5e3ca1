#pragma once
// The command line's arguments as the main window takes them: a first argument with the
// extension ".log" (in any case) is a log to verify; otherwise every argument with one of
// the five audio extensions is queued as a file, one without extension as a folder, and
// the rest is ignored. Paths are queued as given, relative ones too.

#include <QList>
#include <QString>
#include <QStringList>

// The extension after the last "." of the text after the last "/", upper-cased, without
// the dot; empty when there is none.
QString argumentExtension(const QString &argument);

bool firstArgumentIsLog(const QStringList &arguments);

struct QueuedArgument
{
    QString display; // the file name, or the folder with its "/"
    QString entry;   // the argument unchanged, or the folder with its "/"
};
QList<QueuedArgument> queuedArguments(const QStringList &arguments);

// The program's arguments (without the program itself) from main's argv, byte for byte: a
// file name that is not UTF-8 still names its file (QCoreApplication::arguments() would
// replace such bytes).
QStringList programArguments(int argc, const char *const *argv);
