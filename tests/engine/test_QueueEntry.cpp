/*
 * Checks how an entry's text alone tells its kind, folder part and file name, and how the queue
 * keeps entries and display texts in step while rows are added, moved and removed.
 */
#include "QueueEntry.h"

#include <gtest/gtest.h>

TEST(QueueEntry, KindsAndFolderParts)
{
    struct Case
    {
        const char *entry;
        EntryKind kind;
        const char *folder;
        const char *name;
    };
    // A trailing "/" makes a folder and ".cda" in any case a CD track. A track entry such as
    // "0:5.cda" has the folder part "0:", yet its file name is the whole entry.
    const Case cases[] = {
        {"/music/album/01.flac", EntryKind::File, "/music/album/", "01.flac"},
        {"/music/album/", EntryKind::Folder, "/music/album/", ""},
        {"/a.wav", EntryKind::File, "/", "a.wav"},
        {"0:5.cda", EntryKind::CdTrack, "0:", "0:5.cda"},
        {"12:1.CDA", EntryKind::CdTrack, "12:", "12:1.CDA"},
        {"/media/cd/Track01.cda", EntryKind::CdTrack, "/media/cd/", "Track01.cda"},
        {"/music/a:b/x.ape", EntryKind::File, "/music/a:b/", "x.ape"}, // ":" only splits tracks
    };
    for (const Case &c : cases) {
        const QString entry = QString::fromUtf8(c.entry);
        EXPECT_EQ(entryKind(entry), c.kind) << c.entry;
        EXPECT_EQ(entryFolderPart(entry), QString::fromUtf8(c.folder)) << c.entry;
        EXPECT_EQ(entryFileName(entry), QString::fromUtf8(c.name)) << c.entry;
    }
}

#include "Queue.h"

TEST(Queue, ParallelListsMoveTogether)
{
    Queue q;
    int changes = 0;
    QObject::connect(&q, &Queue::changed, &q, [&] { ++changes; });
    q.append(QStringLiteral("a.flac"), QStringLiteral("/m/a.flac"));
    q.append(QStringLiteral("m2/"), QStringLiteral("/m2/"));
    q.append(QStringLiteral("CD1:\\track3.cda"), QStringLiteral("0:3.cda"));
    q.move(2, 0);
    EXPECT_EQ(q.QueuePaths(), (QStringList{QStringLiteral("0:3.cda"), QStringLiteral("/m/a.flac"),
                                           QStringLiteral("/m2/")}));
    EXPECT_EQ(q.QueueList().first(), QStringLiteral("CD1:\\track3.cda"));
    q.move(0, 3); // beyond the end: nothing moves
    q.removeAt(1);
    EXPECT_EQ(q.QueueList(), (QStringList{QStringLiteral("CD1:\\track3.cda"), QStringLiteral("m2/")}));
    EXPECT_EQ(q.count(), 2);
    // Three appends, one move and one removal make 5 signals; the move beyond the end sends none.
    EXPECT_EQ(changes, 5);
}
