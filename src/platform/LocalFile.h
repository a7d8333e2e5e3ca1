#pragma once
// The program's one way to read a file whole (WholeFile with Qt's types): the path goes to
// the system as LocalPath bytes, and a refusal comes back as a text that names the file and
// the reason, ready for the place where that read's errors are shown.

#include "WholeFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

namespace LocalFile {

struct Read
{
    QByteArray bytes;
    bool missing = false;      // no such file: most readers take that as empty
    bool startLeftOut = false; // readTail: only the file's last bytes are here
    QString error;             // "Cannot read "<path>": <reason>"; empty when read or missing
    bool ok() const { return !missing && error.isEmpty(); }
};

// The whole file, when it is a regular file of at most maxBytes.
Read readWhole(const QString &path, qint64 maxBytes = WholeFile::SmallFileLimit);

// The last maxBytes of a regular file of any size.
Read readTail(const QString &path, qint64 maxBytes);

// A regular file, or a link to one; never opens it. For folder listings.
bool isRegularFile(const QString &path);

// Writes the file in place, created or emptied first, by its LocalPath bytes (QFile would
// reach another name for one that is not UTF-8), never waiting on a FIFO; only a regular
// file. The reason when it fails (what was written stays), else empty.
QString writeInPlace(const QString &path, QByteArrayView bytes);

// Replaces the file whole through a side file in its folder that is renamed over it, so a
// failure leaves the old file as it was; a link is followed, an existing file keeps its
// permissions, and a read-only one is refused. By its LocalPath bytes. The reason when it
// fails, else empty.
QString replaceWhole(const QString &path, QByteArrayView bytes);

// Removes a file by its LocalPath bytes; true when it is gone.
bool remove(const QString &path);

// Anything of that name (a dangling link too), by its LocalPath bytes.
bool exists(const QString &path);

// A folder (or a link to one) by its LocalPath bytes.
bool isFolder(const QString &path);
// Makes one folder level by its LocalPath bytes; true when it is made.
bool makeFolder(const QString &path);
// The names of the regular files in a folder (links to them included), hidden ones too, in
// the order of their names; the names decoded by LocalPath, so that each can be reached
// again. Nothing when the folder cannot be read.
std::optional<QStringList> regularFilesIn(const QString &folder);
// The paths of the regular files under root, at any depth, whose names end in suffix
// without regard to case; links to folders are not followed. Nothing when root cannot be
// read.
std::optional<QStringList> regularFilesUnder(const QString &root, const QString &suffix);

// A regular file that can be opened for reading now: opened without blocking, closed again.
bool canOpenForReading(const QString &path);

} // namespace LocalFile
