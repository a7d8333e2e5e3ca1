#pragma once
// The forms of queue entries and the texts the queue list shows for them, in one place for
// the queue's handlers, the command line, the track picker and the check run's rebuild.
// Entries keep file names byte for byte (LocalPath); display texts show what cannot be
// decoded as U+FFFD.

#include <QString>
#include <QStringList>

// The folder dialog's pick as an entry: "/" appended unless it ends with one ("/" stays "/").
QString folderEntry(const QString &folder);

// The entry of track `track` (from 1) of the drive `drive` (from 0 in the CD library's drive
// list): "0:3.cda".
QString cdTrackEntry(int drive, int track);

// The track picker's text for that entry: "CD1:\track3.cda".
QString cdTrackPickerText(int drive, int track);

// The text a newly added folder or file entry shows: a folder shows itself, a file its name.
QString entryDisplayText(const QString &entry);

// The text of an entry after the check run has rebuilt the queue: a CD track entry shows as
// "CD" + (drive + 1) + ":\Track" + track + ".cda" (0:5.cda -> CD1:\Track5.cda), every other
// entry its file name.
QString rebuiltDisplayText(const QString &entry);

// The five extensions that dropped files must have (".ape", ".flac", ".shn", ".wav", ".pac",
// in any case); folders always pass the drop.
bool hasDropExtension(const QString &path);

// A ".cda" file on disk, i.e. a file entry the run would read as a CD track and could not.
bool isCdaFile(const QString &path);

// The dialogs' file filter, each element a Qt name filter ("All supported files (*.ape ...)"),
// "All supported files" first.
QStringList fileDialogFilters();
