/*
 * Checks the queue of files, folders and CD tracks without a window. One group of tests covers the
 * text rules: how an entry is written, how it is displayed and which file names a drop accepts.
 * The others change a Queue by key, by call or by drop and then compare its two lists, the entries
 * and their display texts, which have to stay the same length and in the same order. The selection
 * is not kept in the queue: callers pass the selected row in and get the new one back, with -1 for
 * none.
 */
#include "LocalPath.h"
#include "Queue.h"
#include "QueueEntry.h"
#include "QueueRules.h"

#include <QMimeData>
#include "../platform/RawTempDir.h"
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <memory>

using namespace Qt::StringLiterals;

TEST(QueueRules, EntryFormsAndDisplayTexts)
{
    EXPECT_EQ(folderEntry(u"/music/Album"_s), u"/music/Album/"_s);
    EXPECT_EQ(folderEntry(u"/"_s), u"/"_s); // the root keeps its single "/"
    EXPECT_EQ(folderEntry(u"/music/"_s), u"/music/"_s);
    // Drives count from 0 in an entry but from 1 in the text shown, while the track number is the
    // same in both: drive 0, track 3 is "0:3.cda" and "CD1:\track3.cda".
    EXPECT_EQ(cdTrackEntry(0, 3), u"0:3.cda"_s);
    EXPECT_EQ(cdTrackPickerText(0, 3), u"CD1:\\track3.cda"_s);
    EXPECT_EQ(cdTrackPickerText(11, 12), u"CD12:\\track12.cda"_s);

    struct Case
    {
        QString entry;
        QString added;   // shown when the entry is queued
        QString rebuilt; // shown once a run has rebuilt the queue
    };
    // A run's rebuilt text for "12:3.CDA" is "CD13:\Track3.cda": the drive goes up by one, "Track"
    // has a capital and the extension becomes lower case. A .cda file with a real path keeps its
    // file name. The byte \xe9 is not valid UTF-8 and shows as U+FFFD.
    const Case cases[] = {
        {u"/music/Album/"_s, u"/music/Album/"_s, u""_s},
        {u"/music/Album/01 Intro.flac"_s, u"01 Intro.flac"_s, u"01 Intro.flac"_s},
        {u"/music/a:b/x.ape"_s, u"x.ape"_s, u"x.ape"_s},
        {u"relative.wav"_s, u"relative.wav"_s, u"relative.wav"_s},
        {u"0:5.cda"_s, u"0:5.cda"_s, u"CD1:\\Track5.cda"_s},
        {u"12:3.CDA"_s, u"12:3.CDA"_s, u"CD13:\\Track3.cda"_s},
        {u"/media/cd/Track01.cda"_s, u"Track01.cda"_s, u"Track01.cda"_s},
        {LocalPath::decode("/m/caf\xe9.wav"), u"caf\uFFFD.wav"_s, u"caf\uFFFD.wav"_s},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(entryDisplayText(c.entry), c.added) << c.entry.toStdString();
        // An empty text marks a folder entry, for which no rebuilt text is checked.
        if (!c.rebuilt.isEmpty()) {
            EXPECT_EQ(rebuiltDisplayText(c.entry), c.rebuilt) << c.entry.toStdString();
        }
    }

    // The extension counts in any case, but it has to be the last one of the last path part:
    // "x.flac.txt" and "/a.wav/x" fail, while "/a/.flac" passes.
    for (const char *yes : {"/a/x.ape", "/a/x.FLAC", "/a/x.Shn", "/a/x.wav", "/a/x.PAC", "/a/.flac"})
        EXPECT_TRUE(hasDropExtension(QString::fromUtf8(yes))) << yes;
    for (const char *no : {"/a/x.mp3", "/a/x.flac.txt", "/a/flac", "/a.wav/x", "/a/x.cda", "/a/x."})
        EXPECT_FALSE(hasDropExtension(QString::fromUtf8(no))) << no;
}

namespace {

// The caller owns the queue. It is returned by pointer because a Queue is a QObject and cannot be
// copied.
Queue *abc()
{
    auto *q = new Queue;
    q->addFiles({u"/m/a.wav"_s, u"/m/b.wav"_s, u"/m/c.wav"_s});
    return q;
}

} // namespace

// A consumed key is not passed on to the list box. Moves and deletions that have nothing to do are
// still consumed, so that the box does not act on them itself, but during a run the same keys pass
// through and change nothing.
TEST(Queue, KeyRules)
{
    const auto ctrl = Qt::KeyboardModifiers(Qt::ControlModifier);
    struct Case
    {
        const char *what;
        qsizetype selected;
        int key;
        Qt::KeyboardModifiers mods;
        bool running;
        bool consumed;
        qsizetype selectedAfter;
        const char *order; // the entries' letters afterwards
    };
    // Ctrl has to be the only modifier for a move, apart from the keypad flag. After a move the
    // selection follows the entry. After Delete it stays on the same row, or goes to the new last
    // row: deleting row 2 of three selects row 1.
    const Case cases[] = {
        {"Ctrl+Up moves up", 1, Qt::Key_Up, ctrl, false, true, 0, "bac"},
        {"Ctrl+Up at the top is used up", 0, Qt::Key_Up, ctrl, false, true, 0, "abc"},
        {"Ctrl+Down moves down", 1, Qt::Key_Down, ctrl, false, true, 2, "acb"},
        {"Ctrl+Down at the end is used up", 2, Qt::Key_Down, ctrl, false, true, 2, "abc"},
        {"keypad arrows count", 1, Qt::Key_Down, ctrl | Qt::KeypadModifier, false, true, 2, "acb"},
        {"Ctrl+Shift+Down is no move", 1, Qt::Key_Down, ctrl | Qt::ShiftModifier, false, false, 1, "abc"},
        {"Ctrl+Alt+Up is no move", 1, Qt::Key_Up, ctrl | Qt::AltModifier, false, false, 1, "abc"},
        {"plain Up is the list box's", 1, Qt::Key_Up, {}, false, false, 1, "abc"},
        {"Ctrl+Up with nothing selected", -1, Qt::Key_Up, ctrl, false, true, -1, "abc"},
        {"Delete removes", 1, Qt::Key_Delete, {}, false, true, 1, "ac"},
        {"Shift+Delete removes too", 2, Qt::Key_Delete, Qt::ShiftModifier, false, true, 1, "ab"},
        {"Delete with nothing selected", -1, Qt::Key_Delete, {}, false, true, -1, "abc"},
        {"Delete during a run", 1, Qt::Key_Delete, {}, true, false, 1, "abc"},
        {"Ctrl+Up during a run", 1, Qt::Key_Up, ctrl, true, false, 1, "abc"},
        {"other keys pass", 1, Qt::Key_A, ctrl, false, false, 1, "abc"},
    };
    for (const Case &c : cases) {
        std::unique_ptr<Queue> q(abc());
        const Queue::KeyResult r = q->keyDown(c.key, c.mods, c.selected, c.running);
        EXPECT_EQ(r.consumed, c.consumed) << c.what;
        EXPECT_EQ(r.selected, c.selectedAfter) << c.what;
        // Character 3 of "/m/a.wav" is the letter, so the order of the queue can be compared as a
        // short string.
        QString order;
        for (const QString &e : q->QueuePaths())
            order += e.at(3);
        EXPECT_EQ(order, QString::fromLatin1(c.order)) << c.what;
        QStringList shown;
        for (const QString &e : q->QueuePaths())
            shown.append(entryFileName(e));
        EXPECT_EQ(q->QueueList(), shown) << c.what; // the lists stay parallel
    }

    Queue empty;
    EXPECT_FALSE(empty.keyDown(Qt::Key_Delete, {}, -1, false).consumed); // empty: passes on
}

TEST(Queue, RemoveClearAndAdd)
{
    struct Case
    {
        qsizetype selected;
        const char *order;
        qsizetype after;
    };
    // The row stays where it was unless it is now past the end: removing row 2 of three gives 1,
    // removing row 0 keeps 0. Removing the sole entry, further down, gives -1.
    for (const Case &c : {Case{2, "ab", 1}, Case{0, "bc", 0}, Case{1, "ac", 1}, Case{-1, "abc", -1}}) {
        std::unique_ptr<Queue> q(abc());
        EXPECT_EQ(q->removeSelected(c.selected), c.after) << c.selected;
        QString order;
        for (const QString &e : q->QueuePaths())
            order += e.at(3);
        EXPECT_EQ(order, QString::fromLatin1(c.order)) << c.selected;
        EXPECT_EQ(q->QueueList().size(), q->QueuePaths().size());
    }
    Queue one;
    one.addFolder(u"/music"_s);
    EXPECT_EQ(one.removeSelected(0), -1);
    EXPECT_EQ(one.count(), 0);

    // Pick order, duplicates, the folder forms, a ".cda" file left out, track entries.
    Queue q;
    q.addFolder(u"/music/Album"_s);
    q.addFolder(u"/"_s);
    // Returns how many files were taken, 2 of the 3 here. An .mp3 is accepted from this call,
    // though the drop rule refuses that extension.
    EXPECT_EQ(q.addFiles({u"/m/x.mp3"_s, u"/m/Track01.cda"_s, u"/m/x.mp3"_s}), 2);
    q.addCdTrack(0, 3);
    EXPECT_EQ(q.QueuePaths(), (QStringList{u"/music/Album/"_s, u"/"_s, u"/m/x.mp3"_s, u"/m/x.mp3"_s, u"0:3.cda"_s}));
    EXPECT_EQ(q.QueueList(), (QStringList{u"/music/Album/"_s, u"/"_s, u"x.mp3"_s, u"x.mp3"_s, u"CD1:\\track3.cda"_s}));
    q.clear();
    EXPECT_EQ(q.count(), 0);
    EXPECT_TRUE(q.QueueList().isEmpty());
    q.addFiles({u"/m/a.wav"_s});
    EXPECT_EQ(q.QueuePaths(), QStringList{u"/m/a.wav"_s});
}

TEST(Queue, DropFilterAndOrder)
{
    RawTempDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QByteArray root = tmp.path().toUtf8() + '/';
    // The assertion returns from the lambda alone; a file that could not be made is reported, but
    // the test goes on.
    const auto touch = [](const QByteArray &p) {
        const int fd = ::open(p.constData(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0) << p.constData();
        ::close(fd);
    };
    ASSERT_EQ(::mkdir((root + "Album").constData(), 0755), 0);
    for (const char *f : {"Song.FLAC", "a.MP3", "-lead.wav", "q\"uote's.ape", "new\nline.shn", "caf\xe9.wav"})
        touch(root + f);
    ASSERT_EQ(::mkfifo((root + "pipe.wav").constData(), 0644), 0);
    ASSERT_EQ(::symlink("nowhere.wav", (root + "broken.wav").constData()), 0);
    ASSERT_EQ(::symlink("Album", (root + "AlbumLink").constData()), 0);
    // Binding a Unix socket creates the file sock.flac, which has an accepted extension but is no
    // regular file.
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray sockPath = root + "sock.flac";
    // The path has to be shorter than sun_path: the copy then fits, and the zeroed rest of the
    // structure ends the string.
    ASSERT_LT(size_t(sockPath.size()), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, sockPath.constData(), size_t(sockPath.size()));
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);

    // As a file manager sends them: a uri-list with every byte that is not plain percent-encoded.
    QByteArray uriList;
    // The slashes stay plain, while the lone byte \xe9 is sent as %E9 and has to survive the way
    // through QUrl.
    for (const char *name : {"Song.FLAC", "a.MP3", "Album", "pipe.wav", "broken.wav", "sock.flac",
                             "-lead.wav", "q\"uote's.ape", "new\nline.shn", "caf\xe9.wav", "AlbumLink",
                             "missing.wav"})
        uriList += "file://" + (root + name).toPercentEncoding("/") + "\r\n";
    uriList += "http://example.org/remote.wav\r\n";
    QMimeData mime;
    mime.setData(u"text/uri-list"_s, uriList);

    Queue q;
    // Of 13 dropped addresses 7 are taken. Left out are a.MP3 for its extension, the FIFO, the
    // socket, the dangling link, the missing file and the remote address.
    EXPECT_EQ(q.addDropped(mime.urls()), 7);
    ::close(sock);
    const QString dir = LocalPath::decode(root);
    // The order of the drop is kept. A link to a folder is queued under its own name with a "/"
    // added, not under the name of its target.
    EXPECT_EQ(q.QueuePaths(),
              (QStringList{dir + u"Song.FLAC"_s, dir + u"Album/"_s, dir + u"-lead.wav"_s,
                           dir + u"q\"uote's.ape"_s, dir + u"new\nline.shn"_s,
                           dir + LocalPath::decode("caf\xe9.wav"), dir + u"AlbumLink/"_s}));
    EXPECT_EQ(q.QueueList(),
              (QStringList{u"Song.FLAC"_s, dir + u"Album/"_s, u"-lead.wav"_s, u"q\"uote's.ape"_s,
                           u"new\nline.shn"_s, u"caf\uFFFD.wav"_s, dir + u"AlbumLink/"_s}));
    // The display text has lost the byte \xe9, but the entry still encodes to the exact name on
    // disk.
    EXPECT_EQ(LocalPath::encode(q.QueuePaths().at(5)), root + "caf\xe9.wav");

    // A folder of 10,000 files goes in as one entry; 10,000 dropped files in one change.
    int changes = 0;
    // Connected after the first drop, so the counter sees the second one alone.
    QObject::connect(&q, &Queue::changed, &q, [&] { ++changes; });
    QList<QUrl> many;
    for (int i = 0; i < 10000; ++i)
        many.append(QUrl::fromLocalFile(QString::fromUtf8(root) + u"Song.FLAC"_s));
    EXPECT_EQ(q.addDropped(many), 10000);
    EXPECT_EQ(changes, 1);
    // The same file dropped 10,000 times is queued 10,000 times, on top of the 7 entries already
    // there.
    EXPECT_EQ(q.count(), 10007);
}
