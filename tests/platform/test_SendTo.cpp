// The desktop entry that stands for the Send To shortcut, and the hand-over of links to the
// desktop's handler.
#include "Browser.h"
#include "SendTo.h"
#include "TestHelpers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

// The line of the entry that begins with key.
QString entryLine(const QByteArray &text, const QString &key)
{
    for (const QString &line : QString::fromUtf8(text).split(u'\n')) {
        if (line.startsWith(key + u'='))
            return line.mid(key.size() + 1);
    }
    return {};
}

} // namespace

TEST(SendTo, ExecQuotingFollowsTheDesktopEntryRules)
{
    // Quoted always; ", `, $ and \ get a backslash inside the quotes, % is doubled, and the
    // string value then doubles every backslash and writes control characters as escapes.
    const std::pair<QString, QString> cases[] = {
        {u"/opt/Kestrelmarch/kestrelmarch"_s, uR"("/opt/Kestrelmarch/kestrelmarch")"_s},
        {u"/opt/My Programs/km"_s, uR"("/opt/My Programs/km")"_s},
        {u"/opt/a\"b/km"_s, uR"("/opt/a\\"b/km")"_s},
        {u"/opt/$HOME`id`/km"_s, uR"("/opt/\\$HOME\\`id\\`/km")"_s},
        {u"/opt/back\\slash/km"_s, uR"("/opt/back\\\\slash/km")"_s},
        {u"/opt/100%/km %f"_s, uR"("/opt/100%%/km %%f")"_s},
        {u"/opt/semi;colon|&'x'/km"_s, uR"("/opt/semi;colon|&'x'/km")"_s},
        {u"/opt/new\nline/km"_s, uR"("/opt/new\nline/km")"_s},
    };
    for (const auto &[path, expected] : cases)
        EXPECT_EQ(SendTo::execArgument(path), expected) << path.toStdString();
}

TEST(SendTo, EntryNamesTheProgramItsFolderAndTakesFiles)
{
    const QByteArray text =
        SendTo::entryText(u"/opt/Kestrel march/kestrelmarch"_s, u"Kestrelmarch"_s);
    ASSERT_TRUE(text.startsWith("[Desktop Entry]\n"));
    EXPECT_EQ(entryLine(text, u"Type"_s), u"Application"_s);
    EXPECT_EQ(entryLine(text, u"Name"_s), u"Kestrelmarch"_s);
    EXPECT_EQ(entryLine(text, u"Exec"_s), u"\"/opt/Kestrel march/kestrelmarch\" %F"_s);
    EXPECT_EQ(entryLine(text, u"Path"_s), u"/opt/Kestrel march"_s);
    EXPECT_EQ(entryLine(text, u"Icon"_s), u"/opt/Kestrel march/kestrelmarch.png"_s);
    EXPECT_TRUE(entryLine(text, u"MimeType"_s).contains(u"audio/flac;"_s));
    EXPECT_TRUE(entryLine(text, u"MimeType"_s).contains(u"inode/directory;"_s));

    // A program at the root keeps the root as its folder.
    EXPECT_EQ(SendTo::workingFolder(u"/kestrelmarch"_s), u"/"_s);
    EXPECT_EQ(entryLine(SendTo::entryText(u"/kestrelmarch"_s, u"K"_s), u"Path"_s), u"/"_s);
    EXPECT_EQ(entryLine(SendTo::entryText(u"/kestrelmarch"_s, u"K"_s), u"Icon"_s),
              u"/kestrelmarch.png"_s);
    // A path with bytes that are not UTF-8 cannot be written in the entry.
    EXPECT_TRUE(SendTo::entryText(u"/opt/caf"_s + QChar(0xDCE9) + u"/km"_s, u"K"_s).isEmpty());
}

TEST(SendTo, CreateOverwriteAndRemove)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The applications folder does not exist yet: creating the entry makes it.
    const SendTo shortcut(dir.filePath(u"share/applications"_s));
    EXPECT_EQ(shortcut.shortcutPath(), dir.filePath(u"share/applications/Kestrelmarch.desktop"_s));
    EXPECT_FALSE(shortcut.exists());
    EXPECT_FALSE(shortcut.remove());

    ASSERT_TRUE(shortcut.create(u"/opt/km/kestrelmarch"_s, u"Kestrelmarch"_s));
    EXPECT_TRUE(shortcut.exists());
    // One made by someone else is replaced whole.
    writeAll(shortcut.shortcutPath(), "[Desktop Entry]\nExec=/bin/other\nHidden=true\n");
    ASSERT_TRUE(shortcut.create(u"/opt/km/kestrelmarch"_s, u"Kestrelmarch"_s));
    const QByteArray text = readAll(shortcut.shortcutPath());
    EXPECT_EQ(text, SendTo::entryText(u"/opt/km/kestrelmarch"_s, u"Kestrelmarch"_s));

    EXPECT_TRUE(shortcut.remove());
    EXPECT_FALSE(shortcut.exists());
    EXPECT_FALSE(shortcut.remove());

    // No folder, or one that cannot be made (its parent is a file): nothing is written.
    EXPECT_FALSE(SendTo(QString()).create(u"/opt/km/kestrelmarch"_s, u"K"_s));
    writeAll(dir.filePath(u"plain"_s), "x");
    EXPECT_FALSE(
        SendTo(dir.filePath(u"plain/applications"_s)).create(u"/opt/km/kestrelmarch"_s, u"K"_s));
    // An entry of that name that is a folder is neither an entry nor removed.
    ASSERT_TRUE(QDir().mkpath(dir.filePath(u"odd/Kestrelmarch.desktop/x"_s)));
    const SendTo odd(dir.filePath(u"odd"_s));
    EXPECT_FALSE(odd.exists());
    EXPECT_FALSE(odd.remove());
    EXPECT_FALSE(odd.create(u"/opt/km/kestrelmarch"_s, u"K"_s));
}

TEST(SendTo, EntriesPassTheDesktopEntryValidator)
{
    const QString validator = QStandardPaths::findExecutable(u"desktop-file-validate"_s);
    if (validator.isEmpty())
        GTEST_SKIP() << "desktop-file-validate (desktop-file-utils) is not installed";
    QTemporaryDir dir;
    const SendTo shortcut(dir.path());
    for (const QString &program :
         {u"/opt/km/kestrelmarch"_s, u"/opt/My Programs/km"_s, u"/opt/a\"b$c`d\\e/km"_s,
          u"/opt/100% sure/km"_s, u"/opt/tab\there/km"_s, u"/opt/new\nline/km"_s,
          u"/kestrelmarch"_s}) {
        ASSERT_TRUE(shortcut.create(program, u"Kestrelmarch"_s)) << program.toStdString();
        QProcess check;
        check.start(validator, {shortcut.shortcutPath()});
        ASSERT_TRUE(check.waitForFinished(10000));
        const QByteArray said = check.readAllStandardOutput() + check.readAllStandardError();
        EXPECT_EQ(check.exitCode(), 0) << program.toStdString() << ": " << said.toStdString();
        EXPECT_FALSE(said.contains("error")) << program.toStdString() << ": " << said.toStdString();
    }
}

TEST(SendTo, DefaultFolderFollowsXdgDataHome)
{
    QTemporaryDir dir;
    const QByteArray old = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    EXPECT_EQ(SendTo::defaultFolder(), dir.filePath(u"applications"_s));
    qputenv("XDG_DATA_HOME", old);
}

TEST(Browser, OnlyWebAndMailAddressesAreOpenable)
{
    const std::pair<const char *, bool> cases[] = {
        {"mailto:orlund@kestrelmarch.invalid", true},
        {"mailto:orlund@kestrelmarch.invalid?subject=Kestrelmarch", true},
        {"https://kestrelmarch.invalid/beta/Kestrelmarch_2.0.0.460.zip", true},
        {"HTTP://kestrelmarch.invalid", true},
        {"--help", false},
        {"-x mailto:a@b", false},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"javascript:alert(1)", false},
        {"smb://host/share", false},
        {"mailto:", false},
        {"http://", false},
        {"Unknown", false}, // what a language file without an address gives
        {"", false},
    };
    for (const auto &[url, openable] : cases)
        EXPECT_EQ(Browser::isOpenable(QUrl(QString::fromLatin1(url))), openable) << url;
}

TEST(Browser, AMailLinkFromOutsideTextCarriesAnAddressOnly)
{
    const std::pair<const char16_t *, bool> cases[] = {
        {u"bea@example.org", true},
        {u"a.b+tag@sub.example.org", true},
        {u"a@b.c?attach=/home/user/.ssh/id_rsa", false},
        {u"a@b.c&body=x", false},
        {u"a@b.c#x", false},
        {u"a@b.c%3Fattach=x", false}, // the same field, encoded
        {u"a/b@c.d", false},
        {u"a@b.c cc@x.y", false},
        {u"a@b.c\tx", false},
        {u"a@b.c\r\nBcc: x@y.z", false},
        {u"a@b.c\u202e", false}, // a control of the text's direction
        {u"", false},
    };
    for (const auto &[address, linked] : cases) {
        const QString a = QString::fromUtf16(address);
        EXPECT_EQ(Browser::mailtoAddress(a), linked ? u"mailto:"_s + a : QString())
            << a.toStdString();
    }
}

// An xdg-open of ours first on PATH, which writes its arguments one a line.
class BrowserHandler : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    const QByteArray savedPath = qgetenv("PATH");

    void TearDown() override { qputenv("PATH", savedPath); }

    QString installHandler()
    {
        const QByteArray record = dir.filePath(u"args.txt"_s).toUtf8();
        const QString script = dir.filePath(u"xdg-open"_s);
        writeAll(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + record + ".part\"\n" +
                             "/bin/mv \"" + record + ".part\" \"" + record + "\"\n");
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", dir.path().toUtf8());
        return QString::fromUtf8(record);
    }

    static QByteArray waitFor(const QString &path)
    {
        QElapsedTimer t;
        t.start();
        while (!QFile::exists(path) && t.elapsed() < 5000)
            QThread::msleep(10);
        return readAll(path);
    }
};

TEST_F(BrowserHandler, TheEncodedAddressIsTheHandlersOneArgument)
{
    const QString record = installHandler();
    ASSERT_TRUE(Browser::open(QUrl(u"https://kestrelmarch.invalid/a b?x=1;rm -rf ~"_s)));
    EXPECT_EQ(waitFor(record), "https://kestrelmarch.invalid/a%20b?x=1;rm%20-rf%20~\n");
}

TEST_F(BrowserHandler, NoHandlerOrAnAddressThatIsNoLinkOpensNothing)
{
    qputenv("PATH", dir.path().toUtf8()); // an empty folder: no xdg-open
    EXPECT_FALSE(Browser::open(QUrl(u"mailto:orlund@kestrelmarch.invalid"_s)));
    const QString record = installHandler();
    EXPECT_FALSE(Browser::open(QUrl(u"file:///etc/passwd"_s)));
    EXPECT_FALSE(Browser::open(QUrl(u"--help"_s)));
    QThread::msleep(100);
    EXPECT_FALSE(QFile::exists(record));
}
