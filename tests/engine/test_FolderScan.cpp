/*
 * Builds real folder trees in a temporary directory and checks which files a search returns, in
 * which order, and which file of each folder the size rule keeps. Trees are made from byte paths
 * first; the fixture's scan() then runs a search and strips the root, so expected lists hold
 * relative names. Links, loops, depth, a stop request and an unreadable folder are covered too.
 * Tests that change permissions or the thread's identity must restore them before the tree is
 * removed. The size rule has its own test, which uses the file helpers but not the fixture.
 */
#include "FolderScan.h"
#include "LocalPath.h"

#include "../platform/RawTempDir.h"
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// All in lower case, while the tree has names such as "b.Wav" and "a.FLAC", so matching has to
// ignore case.
const QStringList AllMasks = {QStringLiteral("*.ape"), QStringLiteral("*.flac"),
                              QStringLiteral("*.wav"), QStringLiteral("*.shn"),
                              QStringLiteral("*.pac")};

// Paths in these helpers are bytes, so names that are not UTF-8 can be made.
void makeFile(const QByteArray &path, qint64 size = 0)
{
    // A failed ASSERT here or in makeDir returns from the helper only, not from the test that
    // called it.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path.constData();
    ASSERT_EQ(::ftruncate(fd, off_t(size)), 0) << path.constData(); // sparse: no blocks used
    ::close(fd);
}

// mkdir creates one level, so parents must be made before their children.
void makeDir(const QByteArray &path)
{
    ASSERT_EQ(::mkdir(path.constData(), 0755), 0) << path.constData();
}

class FolderScanTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running. The mode set next lets the
        // unprivileged identity used in UnreadableSubFolderCountsAsEmpty pass through the top
        // folder.
        ASSERT_TRUE(tmp.isValid());
        ::chmod(tmp.path().toUtf8().constData(), 0755);
        // The closing "/" lets tests append names directly and makes the root a clean prefix to
        // strip.
        root = tmp.path().toUtf8() + '/';
    }
    // Runs before tmp is destroyed, so a folder left without permissions can be emptied again. In
    // tests without "locked" the call fails and changes nothing.
    void TearDown() override { ::chmod((root + "locked").constData(), 0755); }

    // The folder's text as the queue holds it, and its results with that prefix taken off.
    QString rootText() const { return LocalPath::decode(root); }
    QStringList scan(const QStringList &masks, bool subDirs, bool *ok = nullptr)
    {
        FolderScan fs(masks, subDirs);
        // The list starts with a foreign element to show that search() replaces its content. If
        // the element survived, the prefix check below would fail.
        QStringList found{QStringLiteral("left over")};
        const bool result = fs.search(rootText(), found);
        if (ok)
            *ok = result;
        for (QString &f : found) {
            // Checked before cutting, because remove() would take off the same number of
            // characters from any text.
            EXPECT_TRUE(f.startsWith(rootText())) << f.toStdString();
            f.remove(0, rootText().size());
        }
        return found;
    }

    RawTempDir tmp;
    QByteArray root;
};

} // namespace

TEST_F(FolderScanTest, TableOfSearches)
{
    // "x.flac.txt" contains a mask's ending in the middle, so it shows that the whole name has to
    // match.
    for (const char *f : {"b.Wav", "a.FLAC", "c.mp3", ".hidden.ape", "Z.shn", "caf\xe9.flac",
                          "x.flac.txt", "_u.pac"})
        makeFile(root + f);
    makeDir(root + "sub1");
    makeFile(root + "sub1/y.FLAC");
    makeFile(root + "sub1/x.pac");
    makeDir(root + "sub1/deep");
    makeFile(root + "sub1/deep/d.wav");
    makeDir(root + "Sub0");
    makeFile(root + "Sub0/s.ape");
    makeDir(root + "dir.flac"); // a folder is never a result, whatever its name
    makeFile(root + "dir.flac/inner.wav");
    makeDir(root + "empty");
    ASSERT_EQ(::symlink(".", (root + "loop").constData()), 0);         // back to the top
    // "alias" sorts before "sub1", so the folder both lead to is listed as alias/d.wav and does
    // not come again as sub1/deep/d.wav.
    ASSERT_EQ(::symlink("sub1/deep", (root + "alias").constData()), 0); // reaches deep first
    // The link has a matching name but no target, so it is not a result.
    ASSERT_EQ(::symlink("nowhere", (root + "gone.wav").constData()), 0);
    // A link to a regular file counts and is listed under its own name, beside its target b.Wav.
    ASSERT_EQ(::symlink("b.Wav", (root + "link.wav").constData()), 0);
    // A pipe is not a regular file and must not be listed, although its name matches.
    ASSERT_EQ(::mkfifo((root + "pipe.flac").constData(), 0644), 0);

    const QString latin1 = LocalPath::decode("caf\xe9.flac");
    struct Case
    {
        const char *what;
        QStringList masks;
        bool subDirs;
        QStringList expected;
    };
    // A folder's files come before its sub-folders, and case is ignored in both. "_u.pac" after
    // "Z.shn" shows that letters compare as capitals: "_" lies after "Z" but before "a".
    const Case cases[] = {
        {"every type, with sub-folders",
         AllMasks,
         true,
         {QStringLiteral(".hidden.ape"), QStringLiteral("a.FLAC"), QStringLiteral("b.Wav"), latin1,
          QStringLiteral("link.wav"), QStringLiteral("Z.shn"), QStringLiteral("_u.pac"),
          QStringLiteral("alias/d.wav"), QStringLiteral("dir.flac/inner.wav"),
          QStringLiteral("Sub0/s.ape"), QStringLiteral("sub1/x.pac"), QStringLiteral("sub1/y.FLAC")}},
        {"the folder alone",
         AllMasks,
         false,
         {QStringLiteral(".hidden.ape"), QStringLiteral("a.FLAC"), QStringLiteral("b.Wav"), latin1,
          QStringLiteral("link.wav"), QStringLiteral("Z.shn"), QStringLiteral("_u.pac")}},
        {"WAV only",
         {QStringLiteral("*.wav")},
         true,
         {QStringLiteral("b.Wav"), QStringLiteral("link.wav"), QStringLiteral("alias/d.wav"),
          QStringLiteral("dir.flac/inner.wav")}},
        {"the order of the masks does not group the files",
         {QStringLiteral("*.wav"), QStringLiteral("*.flac")},
         false,
         {QStringLiteral("a.FLAC"), QStringLiteral("b.Wav"), latin1, QStringLiteral("link.wav")}},
        {"no mask matches", {QStringLiteral("*.ogg")}, true, {}},
    };
    for (const Case &c : cases) {
        bool ok = false;
        EXPECT_EQ(scan(c.masks, c.subDirs, &ok), c.expected) << c.what;
        // Finding nothing is still a successful search, as the last case shows.
        EXPECT_TRUE(ok) << c.what;
    }

    // The name that is not UTF-8 reaches the same bytes again and shows readably.
    FolderScan fs(AllMasks, false);
    QStringList found;
    ASSERT_TRUE(fs.search(rootText(), found));
    // Index 3 comes after .hidden.ape, a.FLAC and b.Wav in the sorted result.
    const QString entry = found.at(3);
    EXPECT_EQ(LocalPath::encode(entry), root + "caf\xe9.flac");
    EXPECT_EQ(::access(LocalPath::encode(entry).constData(), F_OK), 0);
    EXPECT_EQ(LocalPath::display(entry.mid(rootText().size())), QStringLiteral("caf\uFFFD.flac"));
}

TEST_F(FolderScanTest, FailuresAndStop)
{
    makeFile(root + "a.wav");
    FolderScan fs(AllMasks, true);
    QStringList found{QStringLiteral("left over")};
    EXPECT_FALSE(fs.search(rootText() + QStringLiteral("missing/"), found));
    // A failed search empties the list too, so old results cannot pass for new ones.
    EXPECT_TRUE(found.isEmpty());
    EXPECT_FALSE(fs.failure().isEmpty());
    EXPECT_FALSE(fs.search(rootText() + QStringLiteral("a.wav/"), found)); // a file, no folder
    // Failing and being stopped both return false; stopped() tells them apart.
    EXPECT_FALSE(fs.stopped());

    // The queued folder's text may lack its "/"; the results are full paths all the same.
    ASSERT_TRUE(fs.search(tmp.path(), found));
    EXPECT_EQ(found, QStringList{rootText() + QStringLiteral("a.wav")});
    // The same object failed twice before, so a successful search has to clear the old failure
    // text.
    EXPECT_TRUE(fs.failure().isEmpty());

    // The request comes before the search and must still hold: search() does not reset it.
    fs.requestStop();
    EXPECT_TRUE(fs.stopped());
    EXPECT_FALSE(fs.search(rootText(), found));
    EXPECT_TRUE(found.isEmpty());
}

TEST_F(FolderScanTest, DepthEndsAt255LevelsBelowTheFolder)
{
    // Levels 0 to 257, one file each; only levels 0 to 255 are searched.
    QByteArray dir = root;
    // Each round makes one file and then the folder for the next level, so 258 files exist.
    for (int level = 0; level <= 257; ++level) {
        makeFile(dir + "f.wav");
        dir += "d/";
        makeDir(dir);
    }
    const QStringList found = scan(AllMasks, true);
    // Levels 0 to 255 give 256 files; those at levels 256 and 257 are left out.
    ASSERT_EQ(found.size(), FolderScan::MaxDepth + 1);
    // Files come before sub-folders at every level, so the deepest file is last.
    EXPECT_EQ(found.last(), QStringLiteral("d/").repeated(FolderScan::MaxDepth) + QStringLiteral("f.wav"));
    EXPECT_EQ(scan(AllMasks, false), QStringList{QStringLiteral("f.wav")});
}

TEST_F(FolderScanTest, UnreadableSubFolderCountsAsEmpty)
{
    makeFile(root + "a.wav");
    makeDir(root + "locked");
    makeFile(root + "locked/hidden.wav");
    makeDir(root + "open");
    makeFile(root + "open/b.wav");
    ASSERT_EQ(::chmod((root + "locked").constData(), 0), 0);

    // Root reads every folder; an unprivileged file-system identity on this thread does not.
    const bool root_ = ::geteuid() == 0;
    // setfsuid changes file access for this thread only, and leaving identity 0 also drops root's
    // power to bypass permission bits.
    if (root_)
        ::setfsuid(65534);
    // Tries whether the folder is really closed to this thread. If it opens, the expected result
    // would be wrong and the test is skipped.
    const int probe = ::open((root + "locked").constData(), O_RDONLY | O_DIRECTORY);
    bool ok = false;
    QStringList found;
    if (probe < 0)
        found = scan(AllMasks, true, &ok);
    else
        ::close(probe);
    // Must come before any check or skip that can leave the test, since TearDown needs the owner's
    // identity to reopen the folder.
    if (root_)
        ::setfsuid(0);
    if (probe >= 0)
        GTEST_SKIP() << "cannot make a folder unreadable here (no unprivileged identity)";
    // One unreadable sub-folder neither fails the search nor ends it: "open" sorts after "locked"
    // and is still searched.
    EXPECT_TRUE(ok);
    EXPECT_EQ(found, (QStringList{QStringLiteral("a.wav"), QStringLiteral("open/b.wav")}));
}

TEST(SmallestFileRule, KeepsTheSmallestOfEachFolder)
{
    RawTempDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QByteArray dir = tmp.path().toUtf8();
    makeDir(dir + "/a");
    makeDir(dir + "/b");
    makeDir(dir + "/big");
    // Cut to 32 bits, the sizes of the first two "big" files would be 1 and -2147483648, and
    // either would wrongly beat the 2 bytes of "small".
    const QList<std::pair<const char *, qint64>> files = {
        {"/a/ten", 10}, {"/a/five1", 5}, {"/a/five2", 5}, {"/b/three", 3}, {"/b/one", 1},
        {"/big/4GiB+1", (qint64(1) << 32) + 1}, // 1 byte in a 32-bit size
        {"/big/2GiB", qint64(1) << 31},         // negative in a signed 32-bit size
        {"/big/small", 2},
    };
    for (const auto &[name, size] : files)
        makeFile(dir + name, size);
    const auto p = [&](const char *name) { return QString::fromUtf8(dir + name); };

    EXPECT_EQ(FileSizeOf(p("/big/4GiB+1")), (qint64(1) << 32) + 1);
    // A missing file gives -1, which differs from the 0 of an empty one.
    EXPECT_EQ(FileSizeOf(p("/a/none")), -1);

    struct Case
    {
        QStringList in;
        QStringList out;
    };
    // One file stays for each folder, and the results follow the order of the input. An only file
    // is kept and an empty list stays empty.
    const Case cases[] = {
        {{p("/a/ten"), p("/a/five1"), p("/a/five2")}, {p("/a/five1")}},
        {{p("/a/five2"), p("/a/five1")}, {p("/a/five2")}}, // equal sizes: the earlier stays
        {{p("/a/ten"), p("/a/five1"), p("/b/three"), p("/b/one")}, {p("/a/five1"), p("/b/one")}},
        {{p("/big/4GiB+1"), p("/big/2GiB"), p("/big/small")}, {p("/big/small")}},
        {{p("/b/three")}, {p("/b/three")}},
        {{}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(applySmallestFileRule(c.in), c.out) << c.in.join(u' ').toStdString();
}
