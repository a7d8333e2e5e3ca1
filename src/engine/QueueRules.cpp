/*
 * Builds queue entries for folders and CD tracks and derives the shown texts, working on the
 * strings alone without touching the disk. An entry's kind is read from its ending, so a folder
 * must keep its closing "/".
 */
#include "QueueRules.h"

#include "LocalPath.h"
#include "QueueEntry.h"

using namespace Qt::StringLiterals;

QString folderEntry(const QString &folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

QString cdTrackEntry(int drive, int track)
{
    return u"%1:%2.cda"_s.arg(drive).arg(track);
}

QString cdTrackPickerText(int drive, int track)
{
    return u"CD%1:\\track%2.cda"_s.arg(drive + 1).arg(track);
}

QString entryDisplayText(const QString &entry)
{
    // A folder's file name part would be empty, as nothing follows its last "/".
    return LocalPath::display(entryKind(entry) == EntryKind::Folder ? entry : entryFileName(entry));
}

QString rebuiltDisplayText(const QString &entry)
{
    if (entryKind(entry) == EntryKind::CdTrack && !isCdaFile(entry)) {
        // For "0:5.cda" colon is 1 and dot is 3, so the drive is 0 and the track text "5", giving
        // "CD1:\Track5.cda". Without a numeric drive the file name is shown.
        const qsizetype colon = entry.indexOf(u':');
        const qsizetype dot = entry.indexOf(u'.', colon + 1);
        bool ok = false;
        const int drive = entry.left(colon).toInt(&ok);
        if (ok)
            return u"CD%1:\\Track%2.cda"_s.arg(drive + 1).arg(entry.mid(colon + 1, dot - colon - 1));
    }
    return LocalPath::display(entryFileName(entry));
}

bool hasDropExtension(const QString &path)
{
    const QString name = entryFileName(path);
    // Without a dot lastIndexOf gives -1, so mid(0) keeps the whole name, which the size test
    // below catches.
    const QStringView ext = QStringView(name).mid(name.lastIndexOf(u'.') + 1);
    if (ext.size() == name.size())
        return false; // no dot, no extension
    for (const QStringView known : {u"ape", u"flac", u"shn", u"wav", u"pac"}) {
        if (ext.compare(known, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool isCdaFile(const QString &path)
{
    return entryKind(path) == EntryKind::CdTrack && path.contains(u'/');
}

QStringList fileDialogFilters()
{
    return {u"All supported files (*.ape *.flac *.shn *.pac *.wav *.cda)"_s,
            u"Monkey's Audio (*.ape)"_s,
            u"FLAC (*.flac)"_s,
            u"Shorten (*.shn)"_s,
            u"LPAC (*.pac)"_s,
            u"Microsoft Wave (*.wav)"_s,
            u"All files (*)"_s};
}
