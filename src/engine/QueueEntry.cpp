#include "QueueEntry.h"

EntryKind entryKind(const QString &entry)
{
    if (entry.endsWith(u'/'))
        return EntryKind::Folder;
    if (entry.endsWith(QStringLiteral(".cda"), Qt::CaseInsensitive))
        return EntryKind::CdTrack;
    return EntryKind::File;
}

QString entryFolderPart(const QString &entry)
{
    // ":" separates only in CD track entries ("0:5.cda"); a ".cda" file on disk has a path.
    const bool trackEntry = entryKind(entry) == EntryKind::CdTrack && !entry.contains(u'/');
    const qsizetype cut = trackEntry ? entry.indexOf(u':') : entry.lastIndexOf(u'/');
    return cut < 0 ? QString() : entry.left(cut + 1);
}

QString entryFileName(const QString &entry)
{
    return entry.mid(entry.lastIndexOf(u'/') + 1);
}
