// Reading a file whole: only regular files, never blocking, never beyond the cap; and what
// the INI reader and writer make of a file so refused.
#include "TestHelpers.h"
#include "LocalFile.h"
#include "LocalPath.h"
#include "ProfileIni.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Each test gets its own folder. The helpers create an entry and return its full path, so a case
// table can build its files inside its own initializer.
class LocalFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString &name) const { return dir.filePath(name); }
    QString file(const QString &name, const QByteArray &bytes) const
    {
        writeAll(path(name), bytes);
        return path(name);
    }
    QString fifo(const QString &name) const
    {
        // EXPECT, not ASSERT: a failing ASSERT does a bare return, which does not compile in a
        // function that returns a QString. The path comes back even when the call failed.
        EXPECT_EQ(::mkfifo(QFile::encodeName(path(name)).constData(), 0600), 0);
        return path(name);
    }
    QString link(const QString &name, const QString &target) const
    {
        // The target need not exist, which is how the dangling link below is made.
        EXPECT_TRUE(QFile::link(target, path(name)));
        return path(name);
    }
    QString sparse(const QString &name, qint64 size) const
    {
        writeAll(path(name), "x");
        // Growing the file by resize writes no data, so 300 MiB costs next to nothing where the
        // file system supports holes.
        EXPECT_TRUE(QFile::resize(path(name), size));
        return path(name);
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(LocalFileTest, OnlyRegularFilesUpToTheCapAreRead)
{
    constexpr qint64 MiB = 1024 * 1024;
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"folder"_s));
    struct Case { QString path; const char *reason; };
    // The two "larger" cases stand on either side of the expensive range: one far beyond the cap,
    // one a single byte over it.
    const Case refused[] = {
        {path(u"folder"_s), "it is not a regular file"},
        {fifo(u"pipe.lng"_s), "it is not a regular file"}, // and does not wait for a writer
        {link(u"zero.lng"_s, u"/dev/zero"_s), "it is not a regular file"},
        {u"/dev/null"_s, "it is not a regular file"},
        {sparse(u"huge.pre"_s, 300 * MiB), "it is larger than 1 MiB"},
        {sparse(u"over.pre"_s, MiB + 1), "it is larger than 1 MiB"},
    };
    for (const Case &c : refused) {
        // A refusal has an error and no bytes but is not "missing"; callers can tell it from an
        // absent file by that flag.
        const LocalFile::Read read = LocalFile::readWhole(c.path);
        EXPECT_FALSE(read.ok()) << c.path.toStdString();
        EXPECT_FALSE(read.missing) << c.path.toStdString();
        EXPECT_TRUE(read.bytes.isEmpty()) << c.path.toStdString();
        EXPECT_EQ(read.error, u"Cannot read \"%1\": %2"_s.arg(c.path, QString::fromLatin1(c.reason)));
        // canOpenForReading looks at the kind of file and not at its size, so the two oversized
        // files still count as openable. The expected value is taken from the reason text:
        // rewording "larger" in the table would change it.
        const bool regular = std::string_view(c.reason).find("larger") != std::string_view::npos;
        EXPECT_EQ(LocalFile::canOpenForReading(c.path), regular) << c.path.toStdString();
    }

    // The cap is inclusive: exactly 1 MiB is read, while MiB + 1 was refused above.
    const QString exact = sparse(u"exact.pre"_s, MiB);
    EXPECT_EQ(LocalFile::readWhole(exact).bytes.size(), MiB);
    EXPECT_EQ(LocalFile::readWhole(file(u"small.lng"_s, "[Language]\r\n")).bytes, "[Language]\r\n");
    const LocalFile::Read throughLink = LocalFile::readWhole(link(u"to-small.lng"_s, path(u"small.lng"_s)));
    EXPECT_TRUE(throughLink.ok());
    EXPECT_EQ(throughLink.bytes, "[Language]\r\n");
    EXPECT_TRUE(LocalFile::isRegularFile(path(u"to-small.lng"_s)));
    EXPECT_TRUE(LocalFile::canOpenForReading(exact));
    // With an explicit cap of 3, the four bytes "abcd" are refused rather than cut to "abc", and
    // the message gives the cap in bytes.
    EXPECT_EQ(LocalFile::readWhole(file(u"four.ini"_s, "abcd"), 3).error,
              u"Cannot read \"%1\": it is larger than 3 bytes"_s.arg(path(u"four.ini"_s)));

    // Three ways to be absent: no such name, a link to nothing, and a path that goes on below a
    // regular file. They set missing and leave error empty, so a caller that checks only the error
    // text would not notice them.
    for (const QString &gone : {path(u"missing.lng"_s), link(u"dangling"_s, path(u"nowhere"_s)),
                                path(u"small.lng/below"_s)}) {
        const LocalFile::Read read = LocalFile::readWhole(gone);
        EXPECT_TRUE(read.missing) << gone.toStdString();
        EXPECT_TRUE(read.error.isEmpty()) << gone.toStdString();
        EXPECT_FALSE(LocalFile::isRegularFile(gone));
    }
}

TEST_F(LocalFileTest, TheTailOfALongFileFromAnyByte)
{
    const QString log = file(u"results.log"_s, "0123456789");
    // A limit equal to the size keeps the whole file, so startLeftOut stays false. With a limit of
    // 4, the ten bytes lose "012345" and the flag is set.
    const LocalFile::Read whole = LocalFile::readTail(log, 10);
    EXPECT_EQ(whole.bytes, "0123456789");
    EXPECT_FALSE(whole.startLeftOut);
    const LocalFile::Read tail = LocalFile::readTail(log, 4);
    EXPECT_EQ(tail.bytes, "6789");
    EXPECT_TRUE(tail.startLeftOut);
    EXPECT_TRUE(LocalFile::readTail(path(u"gone.log"_s), 4).missing);
    EXPECT_TRUE(LocalFile::readTail(fifo(u"pipe.log"_s), 4).error.contains(u"not a regular file"_s));
}

TEST_F(LocalFileTest, TheIniReaderAndWriterRefuseWhatCannotBeReadWhole)
{
    const QString zero = link(u"zero.ini"_s, u"/dev/zero"_s);
    const QString pipe = fifo(u"last used"_s);
    // The section and key stand at the front, followed by 1 MiB of filler, so the total is just
    // over the cap. A reader that took only the first part would still find the section; the empty
    // sections() below shows that nothing is used.
    QByteArray big = "[Kestrelmarch Color Preset]\r\nText=clRed\r\n";
    big += QByteArray(1024 * 1024, ';');
    const QString huge = file(u"big.pre"_s, big);
    for (const QString &p : {zero, pipe, huge}) {
        ProfileIni ini(p);
        EXPECT_TRUE(ini.readFailed()) << p.toStdString();
        EXPECT_TRUE(ini.readError().contains(p)) << ini.readError().toStdString();
        EXPECT_TRUE(ini.sections().isEmpty());
        // Writing has to fail too: a writer that took the unread file for an empty one would
        // replace its content with a single key. The exception carries the same reason as the
        // read.
        try {
            ini.writeString(u"Kestrelmarch Color Preset"_s, u"Text"_s, u"clBlack"_s);
            ADD_FAILURE() << "wrote over " << p.toStdString();
        } catch (const ProfileIniError &e) {
            EXPECT_TRUE(e.message().contains(ini.readError())) << e.what();
        }
    }
    // stat looks at what now bears the name; a writer that renamed a new file into place would
    // have left a regular file here.
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(pipe).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO is left alone";
    EXPECT_EQ(QFileInfo(huge).size(), big.size());
    // An absent file is not a failed read, since a first write has to be able to create it.
    EXPECT_FALSE(ProfileIni(path(u"none.ini"_s)).readFailed());
}

TEST_F(LocalFileTest, AFileReplacedWholeKeepsItsPlaceAndRights)
{
    const QString target = file(u"kept.pre"_s, "old");
    // This comes to mode 0604. It is an unlikely result of a usual umask (022 gives 0644, 077
    // gives 0600), so finding it afterwards means the rights were carried over.
    ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                  | QFileDevice::ReadOther));
    const QString viaLink = link(u"link.pre"_s, target);
    // An empty string means success here; otherwise the string returned is the reason.
    EXPECT_EQ(LocalFile::replaceWhole(viaLink, "new"), QString());
    EXPECT_EQ(readAll(target), "new");
    EXPECT_TRUE(QFileInfo(viaLink).isSymLink()) << "the link stays a link";
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0604u);
    // Hidden and System are included so that a leftover temporary file or a broken link would show
    // up in the list.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{u"kept.pre"_s, u"link.pre"_s})) << "no side file is left";

    // A folder whose name is not UTF-8 is reached by its bytes.
    const QByteArray bad = QFile::encodeName(dir.path()) + "/bad\xff" "dir";
    // The name is written as two literals because a hex escape takes in as many hex digits as
    // follow, and the "d" of "dir" is one.
    ASSERT_EQ(::mkdir(bad.constData(), 0700), 0);
    const QString inBad = LocalPath::decode(bad + "/x.ini");
    EXPECT_EQ(LocalFile::replaceWhole(inBad, "[S]\r\n"), QString());
    EXPECT_EQ(LocalFile::readWhole(inBad).bytes, "[S]\r\n");
    EXPECT_TRUE(LocalFile::remove(inBad));
    EXPECT_FALSE(LocalFile::isRegularFile(inBad));
    // rmdir succeeds only on an empty folder, so this also shows that no side file was left in it.
    ASSERT_EQ(::rmdir(bad.constData()), 0);

    // A FIFO or a device in the place of a work file: refused, without waiting for a reader.
    EXPECT_FALSE(LocalFile::writeInPlace(fifo(u"temp.lng"_s), "x").isEmpty());
    // The reason comes back bare, without the "Cannot read" text and path that readWhole puts
    // around it.
    EXPECT_EQ(LocalFile::writeInPlace(link(u"null.lng"_s, u"/dev/null"_s), "x"),
              u"it is not a regular file"_s);

    // A file that cannot be written is refused and left as it was.
    EXPECT_FALSE(LocalFile::replaceWhole(path(u"none/x.ini"_s), "x").isEmpty());
    // Root may write whatever the permission bits say, so the check means nothing there.
    if (::geteuid() != 0) {
        ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner));
        EXPECT_FALSE(LocalFile::replaceWhole(target, "newer").isEmpty());
        EXPECT_EQ(readAll(target), "new");
    }
}

TEST_F(LocalFileTest, FolderListingsByTheBytesOfTheirNames)
{
    const QByteArray root = QFile::encodeName(dir.path()) + "/bad\xff" "dir/";
    // Parents come first, as mkdir makes one level at a time.
    for (const QByteArray &folder : {root, root + "sub", root + "sub/deeper"})
        ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    for (const QByteArray &name : {QByteArray("a.LNG"), QByteArray("x.txt"),
                                   QByteArray("sub/\xfe.lng"), QByteArray("sub/deeper/d.lng")})
        ASSERT_EQ(LocalFile::writeInPlace(LocalPath::decode(root + name), "[Language]\r\n"), QString());
    // These two carry the wanted suffix, so only their type can keep them out of the listing.
    ASSERT_EQ(::mkfifo((root + "pipe.lng").constData(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", (root + "zero.lng").constData()), 0);
    // If the search followed this link, the files under sub would be listed a second time.
    ASSERT_EQ(::symlink((root + "sub").constData(), (root + "linked").constData()), 0);
    ASSERT_EQ(::symlink((root + "a.LNG").constData(), (root + "b.lng").constData()), 0);

    const QString shown = LocalPath::decode(root);
    EXPECT_TRUE(LocalFile::isFolder(shown));
    // The suffix matches without regard to case, so a.LNG is found, and so is b.lng, a link to a
    // regular file.
    std::optional<QStringList> found = LocalFile::regularFilesUnder(shown, u".lng"_s);
    ASSERT_TRUE(found.has_value());
    // The search promises no order here, so the result is sorted before it is compared.
    found->sort();
    const QStringList expected{shown + u"a.LNG"_s, shown + u"b.lng"_s,
                               LocalPath::decode(root + "sub/deeper/d.lng"),
                               LocalPath::decode(root + "sub/\xfe.lng")};
    EXPECT_EQ(*found, expected) << "no FIFO, no device, no folder through a link";
    for (const QString &file : *found)
        EXPECT_TRUE(LocalFile::readWhole(file).ok()) << LocalPath::display(file).toStdString();

    // This one gives bare names from the folder itself, already in order. A folder that is not
    // there gives no value at all, which differs from an empty list.
    EXPECT_EQ(LocalFile::regularFilesIn(shown), (QStringList{u"a.LNG"_s, u"b.lng"_s, u"x.txt"_s}));
    EXPECT_FALSE(LocalFile::regularFilesIn(shown + u"gone"_s).has_value());
    EXPECT_FALSE(LocalFile::regularFilesUnder(shown + u"gone/"_s, u".lng"_s).has_value());
    EXPECT_TRUE(LocalFile::makeFolder(shown + u"made"_s));
    EXPECT_TRUE(LocalFile::isFolder(shown + u"made"_s));
    // False for a folder that already exists, so the result tells whether this call made it.
    EXPECT_FALSE(LocalFile::makeFolder(shown + u"made"_s));
    // Removed by hand, files first and then folders from the deepest up, because rmdir refuses a
    // folder that still holds something.
    for (const QByteArray &name : {QByteArray("a.LNG"), QByteArray("x.txt"), QByteArray("pipe.lng"),
                                   QByteArray("zero.lng"), QByteArray("linked"), QByteArray("b.lng"),
                                   QByteArray("sub/\xfe.lng"), QByteArray("sub/deeper/d.lng")})
        ::unlink((root + name).constData());
    for (const QByteArray &folder : {root + "sub/deeper", root + "sub", root + "made", root})
        ::rmdir(folder.constData());
}
