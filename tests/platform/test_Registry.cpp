/*
 * Drives a key and value store through its text file, with raw bytes read or planted beside it by
 * helpers. Each test works in a temporary folder of its own and opens the key before it writes.
 * What one object wrote is mostly read back by a second one on the same path, so the answer comes
 * from the file and not from memory. Failed reads and writes are expected as RegistryError, while
 * a key that cannot be opened is only a false result.
 */
#include "Registry.h"
#include "TestHelpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;

TEST(Registry, TypedValuesRoundTrip)
{
    QTemporaryDir dir;
    const QString store = dir.filePath(u"sub/folder/registry.ini"_s); // folders made on write
    // Holds what a format of quoted lines could misread: spaces at both ends, quotes, a backslash,
    // line ends, brackets, a semicolon, an equals sign, a control character and a character beyond
    // 16 bits.
    const QString tricky = u"  C:\\path \"quoted\"\n\ttab\r; [x] =y \u20ac\U0001F3B5 \x01 "_s;
    const QString longText(5000, u'p');
    {
        // The block ends the writer's life before the second object opens the store.
        Registry reg(store);
        ASSERT_TRUE(reg.openKey(true));
        reg.writeBool(u"OpCheckSubDirs"_s, true);
        reg.writeBool(u"OpTray"_s, false);
        reg.writeInteger(u"OpPriority"_s, 4);
        reg.writeInteger(u"OpShutdownType"_s, -1);
        reg.writeInteger(u"OpMin"_s, std::numeric_limits<qint32>::min());
        reg.writeInteger(u"OpMax"_s, std::numeric_limits<qint32>::max());
        reg.writeString(u"OpLastDir"_s, tricky);
        reg.writeString(u"OpPresetPath"_s, QString());
        reg.writeString(u"OpLangPath"_s, longText);
        reg.closeKey();
    }
    EXPECT_TRUE(readAll(store).startsWith("[Software\\Fennick Software\\Kestrelmarch]\r\n"));

    Registry reg(store);
    ASSERT_TRUE(reg.openKey(false));
    EXPECT_TRUE(reg.readBool(u"OpCheckSubDirs"_s));
    EXPECT_FALSE(reg.readBool(u"OpTray"_s));
    EXPECT_EQ(reg.readInteger(u"OpPriority"_s), 4);
    EXPECT_EQ(reg.readInteger(u"OpShutdownType"_s), -1);
    // All bits of -1 are set, so keeping the low byte alone gives 255.
    EXPECT_EQ(static_cast<quint8>(reg.readInteger(u"OpShutdownType"_s)), 255);
    EXPECT_EQ(reg.readInteger(u"OpMin"_s), std::numeric_limits<qint32>::min());
    EXPECT_EQ(reg.readInteger(u"OpMax"_s), std::numeric_limits<qint32>::max());
    EXPECT_EQ(reg.readString(u"OpLastDir"_s), tricky);
    // QString's comparison takes null and empty as equal, so this holds whichever of the two comes
    // back.
    EXPECT_EQ(reg.readString(u"OpPresetPath"_s), QString());
    EXPECT_EQ(reg.readString(u"OpLangPath"_s), longText);
    EXPECT_TRUE(reg.readBool(u"OpShutdownType"_s)); // any non-zero DWORD is true
}

TEST(Registry, KeyMissingAndValueMissingDiffer)
{
    QTemporaryDir dir;
    const QString store = dir.filePath(u"registry.ini"_s);
    Registry reg(store);
    EXPECT_FALSE(reg.openKey(false)); // no store at all
    EXPECT_FALSE(reg.keyExists());
    // Asking for a value without an open key is answered quietly; reading or writing one throws.
    EXPECT_FALSE(reg.valueExists(u"OpTray"_s));
    EXPECT_THROW(reg.readBool(u"OpTray"_s), RegistryError);
    EXPECT_THROW(reg.writeBool(u"OpTray"_s, true), RegistryError); // the key is not open

    ASSERT_TRUE(reg.openKey(true));
    EXPECT_TRUE(reg.keyExists());
    EXPECT_FALSE(QFile::exists(store)); // created in memory, stored by the first write
    EXPECT_FALSE(Registry(store).openKey(false));

    // Other sections of the file are not the key.
    writeAll(store, "[Software\\Someone Else]\r\nOpTray=dword:00000001\r\n");
    // The file was replaced behind the object's back, so a false here shows that openKey looks at
    // the file again and does not trust the key it held in memory.
    EXPECT_FALSE(reg.openKey(false));

    ASSERT_TRUE(reg.openKey(true));
    reg.writeInteger(u"OpLastDir"_s, 0);
    Registry reader(store);
    ASSERT_TRUE(reader.openKey(false));
    EXPECT_TRUE(reader.valueExists(u"OpLastDir"_s));
    // OpTray does stand in the file, but under the other section, so a lookup that ignored
    // sections would find it.
    EXPECT_FALSE(reader.valueExists(u"OpTray"_s));
    // EXPECT_THROW cannot look into the exception, so it is caught by hand; FAIL() ends the test
    // if nothing was thrown.
    try {
        reader.readBool(u"OpTray"_s);
        FAIL() << "no error";
    } catch (const RegistryError &e) {
        EXPECT_TRUE(e.message().contains(u"OpTray"_s)) << e.what();
    }
    reader.closeKey();
    EXPECT_FALSE(reader.valueExists(u"OpLastDir"_s));
    // Adding the key's own section must leave the foreign one byte for byte as it was.
    EXPECT_TRUE(readAll(store).contains("[Software\\Someone Else]\r\nOpTray=dword:00000001\r\n"));
}

TEST(Registry, NamesWithoutCaseAndTypesChecked)
{
    QTemporaryDir dir;
    const QString store = dir.filePath(u"registry.ini"_s);
    Registry reg(store);
    ASSERT_TRUE(reg.openKey(true));
    reg.writeBool(u"OpCheckSubDirs"_s, true);
    reg.writeString(u"OpLangPath"_s, u"/lang/x.lng"_s);

    EXPECT_TRUE(reg.valueExists(u"opchecksubdirs"_s));
    EXPECT_TRUE(reg.readBool(u"OpCheckSubdirs"_s));
    // A write under another spelling changes the value already there. The file keeps the spelling
    // of the first write, and a second entry would show up in the case-sensitive search below.
    reg.writeBool(u"OPCHECKSUBDIRS"_s, false);
    EXPECT_FALSE(reg.readBool(u"OpCheckSubDirs"_s));
    const QByteArray file = readAll(store);
    EXPECT_TRUE(file.contains("OpCheckSubDirs=dword:00000000")) << file.constData();
    EXPECT_FALSE(file.contains("OPCHECKSUBDIRS"));

    EXPECT_THROW(reg.readInteger(u"OpLangPath"_s), RegistryError);
    EXPECT_THROW(reg.readBool(u"oplangpath"_s), RegistryError);
    EXPECT_THROW(reg.readString(u"OpCheckSubDirs"_s), RegistryError);
    EXPECT_TRUE(reg.valueExists(u"OpLangPath"_s)); // wrong type is not missing
}

TEST(Registry, DamagedStoreReadsAsFarAsItCan)
{
    QTemporaryDir dir;
    const QString store = dir.filePath(u"registry.ini"_s);
    // One good line, then four kinds of damage: digits that are not hexadecimal, nine digits where
    // a DWORD has eight, a value without a type, and a string without its closing quote.
    const QByteArray damaged = "[Software\\Fennick Software\\Kestrelmarch]\r\n"
                               "OpTray=dword:00000001\r\n"
                               "OpWinWidth=dword:xyz\r\n"
                               "OpWinHeight=dword:123456789\r\n"
                               "OpPriority=4\r\n"
                               "OpLastDir=sz:\"/home/us"; // cut short, no line end
    writeAll(store, damaged);
    Registry reg(store);
    ASSERT_TRUE(reg.openKey(false));
    EXPECT_TRUE(reg.readBool(u"OpTray"_s));
    for (const QString &name :
         {u"OpWinWidth"_s, u"OpWinHeight"_s, u"OpPriority"_s, u"OpLastDir"_s}) {
        // This is the telling check for OpLastDir: as a string it would make readInteger throw
        // even if its line had been accepted.
        EXPECT_FALSE(reg.valueExists(name)) << name.toStdString();
        EXPECT_THROW(reg.readInteger(name), RegistryError) << name.toStdString();
    }
    reg.closeKey();
    EXPECT_EQ(readAll(store), damaged); // reading never rewrites

    ASSERT_TRUE(reg.openKey(true));
    // The write replaces the cut line, and the good value beside it has to survive the rewrite.
    reg.writeString(u"OpLastDir"_s, u"/home/user/"_s);
    EXPECT_EQ(Registry(store).openKey(false), true);
    Registry again(store);
    ASSERT_TRUE(again.openKey(false));
    EXPECT_EQ(again.readString(u"OpLastDir"_s), u"/home/user/"_s);
    EXPECT_TRUE(again.readBool(u"OpTray"_s));

    // A store that cannot be read counts as a missing key and is never written over.
    const QString folder = dir.filePath(u"a-folder.ini"_s);
    // A folder cannot be read as a file even by root, whom permission bits would not stop.
    ASSERT_TRUE(QDir().mkpath(folder));
    Registry unreadable(folder);
    EXPECT_FALSE(unreadable.openKey(true));
}

TEST(Registry, WriteThatCannotBeStoredReportsTheFile)
{
    QTemporaryDir dir;
    // Without the right to write, the key does not open for writing.
    const QString blocker = dir.filePath(u"plain-file"_s);
    // A plain file cannot have children, so no folder can be made below it, whoever runs the test.
    // The same goes for /proc/version.
    writeAll(blocker, "not a folder");
    for (const QString &store : {blocker + u"/registry.ini"_s, blocker + u"/deeper/registry.ini"_s,
                                 u"/proc/version/registry.ini"_s}) {
        Registry reg(store);
        EXPECT_FALSE(reg.openKey(true)) << store.toStdString();
        EXPECT_THROW(reg.writeBool(u"OpShutdown"_s, true), RegistryError);
    }
    // A write that fails after the key opened names the value and the file: here the
    // store's name, the longest a file may have, leaves no room for its side file's.
    const QString store = dir.filePath(QString(251, u'r') + u".ini"_s);
    // 251 letters and the four characters of the ending make 255 bytes, the usual limit for a
    // name. The store itself can therefore exist, while a longer name next to it cannot.
    writeAll(store, "");
    Registry reg(store);
    ASSERT_TRUE(reg.openKey(true));
    try {
        reg.writeBool(u"OpShutdown"_s, true);
        FAIL() << "no error";
    } catch (const RegistryError &e) {
        EXPECT_TRUE(e.message().contains(store)) << e.what();
        EXPECT_TRUE(e.message().contains(u"OpShutdown"_s)) << e.what();
    }
}

TEST(Registry, DefaultStoreFollowsTheEnvironment)
{
    QTemporaryDir dir;
    const QByteArray saved = qgetenv("KESTRELMARCH_REGISTRY");
    const QString store = dir.filePath(u"env.ini"_s);
    qputenv("KESTRELMARCH_REGISTRY", store.toUtf8());
    EXPECT_EQ(Registry::defaultStoreFile(), store);
    // Built without a path, so the file found below proves that the constructor took the one from
    // the environment, which must be set before this line.
    Registry reg;
    ASSERT_TRUE(reg.openKey(true));
    reg.writeInteger(u"OpDefaultDev"_s, 2);
    EXPECT_TRUE(QFile::exists(store));

    qunsetenv("KESTRELMARCH_REGISTRY");
    // Only the tail is compared, because the front depends on the user's own folders.
    EXPECT_TRUE(Registry::defaultStoreFile().endsWith(u"/Kestrelmarch/registry.ini"_s));
    qputenv("KESTRELMARCH_REGISTRY", saved);
}
