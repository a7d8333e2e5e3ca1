// The desktop entry that stands for the Send To shortcut, and the browser hand-over.
#include "Browser.h"
#include "SendTo.h"
#include "TestHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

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

class RecordingBrowser : public Browser
{
public:
    QString program;
    QStringList args;
    int starts = 0;

protected:
    bool startDetached(const QString &p, const QStringList &a) override
    {
        program = p;
        args = a;
        ++starts;
        return true;
    }
};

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
    EXPECT_TRUE(entryLine(text, u"MimeType"_s).contains(u"audio/flac;"_s));
    EXPECT_TRUE(entryLine(text, u"MimeType"_s).contains(u"inode/directory;"_s));

    // A program at the root keeps the root as its folder.
    EXPECT_EQ(SendTo::workingFolder(u"/kestrelmarch"_s), u"/"_s);
    EXPECT_EQ(entryLine(SendTo::entryText(u"/kestrelmarch"_s, u"K"_s), u"Path"_s), u"/"_s);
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

TEST(SendTo, DefaultFolderFollowsXdgDataHome)
{
    QTemporaryDir dir;
    const QByteArray old = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    EXPECT_EQ(SendTo::defaultFolder(), dir.filePath(u"applications"_s));
    qputenv("XDG_DATA_HOME", old);
}

TEST(Browser, HandsWebAndMailAddressesToTheHandlerAsOneArgument)
{
    RecordingBrowser b;
    ASSERT_TRUE(b.open(u"mailto:orlund@kestrelmarch.invalid"_s));
    EXPECT_EQ(b.program, u"xdg-open"_s);
    EXPECT_EQ(b.args, QStringList{u"mailto:orlund@kestrelmarch.invalid"_s});
    ASSERT_TRUE(b.open(u"https://example.org/a%20b?x=1;y"_s));
    EXPECT_EQ(b.args, QStringList{u"https://example.org/a%20b?x=1;y"_s});

    // Nothing that the handler could take for an option, a local file or a program.
    const QString refused[] = {
        u"--help"_s,
        u"-x mailto:a@b"_s,
        u"file:///etc/passwd"_s,
        u"/usr/bin/xterm"_s,
        u"javascript:alert(1)"_s,
        u" mailto:a@b.c"_s,
        u"mailto:"_s,
        u"http://"_s,
        u""_s,
        u"Unknown"_s,
        u"smb://host/share"_s,
        u"https://example.org/a b"_s,
    };
    const int before = b.starts;
    for (const QString &address : refused)
        EXPECT_FALSE(b.open(address)) << address.toStdString();
    EXPECT_EQ(b.starts, before);
}
