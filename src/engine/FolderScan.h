#pragma once
// The folder search of a check run: the files of the selected types in one queued folder
// and, when asked, its sub-folders. Each folder's own files come first, in the order of
// their names compared without regard to case (exact bytes break ties), then each of its
// sub-folders in the same order, searched the same way (depth first), so one folder's
// files always stand together and a scan gives the same order on every machine.

#include <QStringList>

#include <atomic>

class FolderScan
{
public:
    // Levels below the queued folder that a search with sub-folders reaches.
    static constexpr int MaxDepth = 255;

    // masks: "*.ape" and the like, matched without regard to case (a mask "*.ext" is an
    // ending test; other masks are shell wildcards over the whole name). subDirs: search
    // sub-folders down to MaxDepth levels, else the queued folder alone.
    FolderScan(QStringList masks, bool subDirs);

    // Empties found, then fills it with the full paths of the matching files (the folder's
    // text followed by the path below it). False when the search failed: the folder does
    // not exist or is no folder, a folder could not be listed for another reason than
    // missing access rights (that one counts as empty), a folder vanished while it was
    // searched, or a stop was requested. Names that are not UTF-8 are kept byte for byte
    // (see LocalPath). A symbolic link leading to a folder that this search has already
    // searched is not followed again, so link loops end.
    bool search(const QString &folder, QStringList &found);

    // Asks a search in progress (or any later one) to stop before it examines a further
    // entry. Safe from any thread.
    void requestStop() { m_stop.store(true, std::memory_order_relaxed); }
    bool stopped() const { return m_stop.load(std::memory_order_relaxed); }

    // Why the last search failed, for the event log's detail; empty after a success.
    QString failure() const { return m_failure; }

private:
    struct Walk;

    QStringList m_masks;
    bool m_subDirs;
    std::atomic<bool> m_stop{false};
    QString m_failure;
};

// The size of a file in bytes (all 64 bits); -1 when there is no such file.
qint64 FileSizeOf(const QString &path);

// Of every run of neighbouring entries with the same folder part, keeps the smallest file;
// of equal sizes the earlier one. A folder search keeps each folder's files together, so
// one file per folder remains.
QStringList applySmallestFileRule(const QStringList &files);
