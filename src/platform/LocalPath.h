#pragma once
// File names as this platform stores them: bytes, nearly always UTF-8, but not always.
// QFile::decodeName replaces bytes that are not UTF-8 by U+FFFD, so a name such as
// "caf\xe9.flac" (Latin-1) could be listed but never opened again. These three functions
// keep such names byte for byte: every byte that is not part of a valid UTF-8 sequence is
// held as the lone surrogate U+DC80 + (byte - 0x80), which no valid UTF-8 name can decode
// to. For names that are valid UTF-8 they give exactly what QFile's functions give.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QUrl>

namespace LocalPath {

// Bytes of a path (from readdir, argv, a file URL) to its text; lossless.
QString decode(QByteArrayView bytes);

// The path of a local file address (file:///...), from its percent-encoded bytes, so
// that names which are not UTF-8 survive; empty for any other address. QUrl::toLocalFile
// would replace such bytes.
QString fromUrl(const QUrl &url);

// The text back to the exact bytes, for every call that reaches the file system or a child
// process. Wherever a path may come from decode(), pass encode(path) to the system, not
// QFile::encodeName(path).
QByteArray encode(const QString &path);

// The text to show a user: undecodable bytes appear as U+FFFD.
QString display(const QString &path);

// The real path behind a path that Qt's own classes decoded with replacement characters
// (a pick in a file dialog, for one): each component with U+FFFD is matched against the
// names in its folder, and taken when exactly one of them shows the same. A path that
// exists as it is, or that cannot be matched, comes back unchanged.
QString fromShown(const QString &path);

// The folder of a program file's path as the system gives it (the target of
// /proc/self/exe), with its trailing "/"; empty unless the path is absolute and its folder
// exists.
QString folderOfProgram(QByteArrayView programFile);

// The running program's file from the bytes of /proc/self/exe; empty when it cannot be read.
QString programFile();

// The running program's folder with its trailing "/", from the bytes of /proc/self/exe, so
// that a folder whose name is not UTF-8 is found as it is; empty when it cannot be found.
// QCoreApplication::applicationDirPath would replace such bytes and give "/" or another
// folder.
QString programFolder();

// True when the text holds bytes that are not UTF-8, i.e. Qt's own file classes
// (QFile, QFileInfo, QProcess) would reach another name than this one.
bool hasRawBytes(const QString &path);

} // namespace LocalPath
