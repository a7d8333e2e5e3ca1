#pragma once
// The kinds of queue entries and their folder part, shared by the queue, the run and the logs.
// Entries: a folder ends with "/", a CD track has the extension ".cda" (in any case; the
// queue writes them as "<drive index>:<track>.cda"), anything else is a file path.

#include <QString>

enum class EntryKind { File, Folder, CdTrack };

EntryKind entryKind(const QString &entry);

// The folder part of an entry: up to and including its last "/", or for a CD track up to
// and including its ":". Folder slots, album conclusions and per-folder logs are keyed by it.
QString entryFolderPart(const QString &entry);

// The text after the last "/" (the whole entry when there is none): a file's display text.
QString entryFileName(const QString &entry);
