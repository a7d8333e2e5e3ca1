// The option table: the start-up read of every value in its four states (stored, value
// missing, key missing, stored with the wrong type), and the writers.
#include "OptionTable.h"
#include "Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

// googletest finds this overload by argument-dependent lookup. QString lives in the global
// namespace, so the function has to stay there too; inside the anonymous namespace below, a failed
// comparison would not print the text in quotes.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

using namespace Qt::StringLiterals;

namespace {

// The folder handed to every start-up read here. It is what the last folder falls back to when the
// key exists without OpLastDir, and the comparison includes the trailing slash.
const QString AppDir = u"/opt/Kestrelmarch/"_s;

// googletest builds a new fixture object for each test, so each test gets its own temporary folder
// and starts with no store file.
class OptionTableTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // Gives the path only and creates nothing, so a test that has written nothing reads from a
    // store that does not exist.
    QString store() const { return dir.filePath(u"registry.ini"_s); }

    // A key that exists but holds none of the options.
    void makeKeyWithoutOptions()
    {
        Registry reg(store());
        // In a helper, ASSERT_TRUE leaves only the helper; the calling test records the failure
        // and goes on.
        ASSERT_TRUE(reg.openKey(true));
        // This unrelated value makes the key exist in the store, which is how "value missing"
        // differs from "key missing" in the reads that follow.
        reg.writeString(u"SomethingElse"_s, u"x"_s);
    }

    // Reads through a Registry of its own and into fresh Options, so the result comes from the
    // store and not from an object that a writer has used. Pass a pointer to get the read's report
    // as well.
    Options readBack(StartupRead *read = nullptr)
    {
        Registry reg(store());
        Options o;
        const StartupRead r = readStartupOptions(reg, o, AppDir);
        if (read)
            *read = r;
        return o;
    }
};

// Both sides of a comparison go through this text form, so a difference in type shows as well as
// one in value: the number 7 gives 7, the text gives "7" in quotes. The last branch relies on
// QString being the only alternative left.
QString show(const OptionValue &v)
{
    if (const bool *b = std::get_if<bool>(&v))
        return *b ? u"true"_s : u"false"_s;
    if (const qint32 *i = std::get_if<qint32>(&v))
        return QString::number(*i);
    return u"\""_s + std::get<QString>(v) + u'"';
}

} // namespace

// One row per option: what to store, what the mirror then holds, and the mirror's value
// when the value is missing and when the key is missing.
TEST_F(OptionTableTest, EveryValueInItsFourStates)
{
    // The file must really exist, because a stored language path whose file is gone reads back as
    // an empty text.
    QFile lang(dir.filePath(u"My.lng"_s));
    ASSERT_TRUE(lang.open(QIODevice::WriteOnly));
    lang.close();
    const QString langFile = lang.fileName();

    struct Case
    {
        const char *name;
        OptionValue stored;
        // Kept apart from the stored value because a mirror need not equal it; in this table the
        // two agree in each row, and StoredOddities has the rows where they differ.
        OptionValue mirrorStored;
        // Also the expected result for a value of the wrong type. It differs from the key-missing
        // column in two rows: OpSaveWindow is false here and true without a key, and OpLastDir is
        // the program folder here and empty without a key.
        OptionValue valueMissing;
        OptionValue keyMissing;
    };
    // Each stored value differs from its row's value-missing default, for instance 6 against 4 for
    // OpPriority, so a read that ignored the store could not pass the stored step.
    const Case cases[] = {
        {"OpLangPath", langFile, langFile, u""_s, u""_s},
        {"OpCheckSubDirs", false, false, true, true},
        {"OpOnlySmallest", true, true, false, false},
        {"OpIndivLogFile", true, true, false, false},
        {"OpTray", true, true, false, false},
        {"OpSaveWindow", true, true, false, true},
        {"OpPriority", 6, 6, 4, 4},
        {"OpShutdownType", 2, 2, 0, 0},
        {"OpShutdown", true, true, false, false},
        {"OpCheckUpdate", false, false, true, true},
        {"OpAudioAPE", false, false, true, true},
        {"OpAudioFLAC", false, false, true, true},
        {"OpAudioWAV", false, false, true, true},
        {"OpAudioSHN", false, false, true, true},
        {"OpAudioPAC", false, false, true, true},
        {"OpLastDir", u"/music/new"_s, u"/music/new"_s, AppDir, u""_s},
        {"OpPresetPath", u"/p/blue.pre"_s, u"/p/blue.pre"_s, u""_s, u""_s},
        {"OpWindowMax", true, true, false, false},
        {"OpWinWidth", 1024, 1024, 0, 0},
        {"OpWinHeight", 700, 700, 0, 0},
        {"OpWinSplit1", 210, 210, 0, 0},
        {"OpWinSplit2", -5, -5, 0, 0},
    };
    // There are 22 rows, so the table must have 23 entries. An option added to the table fails
    // here until it gets a row of its own.
    ASSERT_EQ(std::size(cases) + 1, optionTable().size()) << "every option but OpDefaultDev";

    for (const Case &c : cases) {
        const OptionDef *def = findOption(QLatin1StringView(c.name));
        // Stops the test before the pointer is dereferenced below, and catches a misspelt name in
        // a row.
        ASSERT_NE(def, nullptr) << c.name;
        const QString name = QString::fromLatin1(c.name);

        // Key missing.
        QFile::remove(store());
        // With the store file removed there is no key at all, so the read has to supply the
        // key-missing defaults.
        EXPECT_EQ(show(mirrorValue(readBack(), *def)), show(c.keyMissing))
            << c.name << " key missing";

        // Value missing.
        makeKeyWithoutOptions();
        EXPECT_EQ(show(mirrorValue(readBack(), *def)), show(c.valueMissing))
            << c.name << " value missing";

        // Stored.
        {
            // The key is still there from the previous step and holds only the unrelated value.
            // The braces end this Registry before readBack opens the same store.
            Registry reg(store());
            ASSERT_TRUE(reg.openKey(true));
            // The option's declared type picks the writer. A row whose stored value is of another
            // type makes std::get throw, which fails the test.
            if (def->type == OptionType::Boolean)
                reg.writeBool(name, std::get<bool>(c.stored));
            else if (def->type == OptionType::Integer)
                reg.writeInteger(name, std::get<qint32>(c.stored));
            else
                reg.writeString(name, std::get<QString>(c.stored));
        }
        EXPECT_EQ(show(mirrorValue(readBack(), *def)), show(c.mirrorStored)) << c.name << " stored";

        // Wrong type: a text where a number belongs, a number where a text belongs.
        {
            // Overwrites the value just stored, under the same name but with the other kind of
            // data.
            Registry reg(store());
            ASSERT_TRUE(reg.openKey(true));
            if (def->type == OptionType::String)
                reg.writeInteger(name, 7);
            else
                reg.writeString(name, u"7"_s);
        }
        // A wrong type counts as a missing value and is not converted: OpPriority stored as the
        // text "7" gives 4, not 7.
        EXPECT_EQ(show(mirrorValue(readBack(), *def)), show(c.valueMissing))
            << c.name << " wrong type";
        QFile::remove(store());
    }
}

// Covers stored values that reach the mirror under another spelling or in another form, so the
// name written and the option looked up are separate columns.
TEST_F(OptionTableTest, StoredOddities)
{
    struct Case
    {
        const char *writeName;
        OptionValue stored;
        const char *option;
        OptionValue mirror;
    };
    // For the one-byte rows, 0x1FF is 511 and its low 8 bits are 0xFF, or 255; -1 has all its bits
    // set, so its low 8 bits are 255 as well.
    const Case cases[] = {
        // A value name in other letters is the same value; the subfolder option's own
        // existence test uses "OpCheckSubdirs".
        {"opchecksubdirs", false, "OpCheckSubDirs", false},
        {"OPTRAY", true, "OpTray", true},
        // The one-byte mirrors keep the low 8 bits.
        {"OpPriority", 0x1FF, "OpPriority", 0xFF},
        {"OpPriority", 0, "OpPriority", 0},
        {"OpShutdownType", -1, "OpShutdownType", 255},
        // A language file that is gone counts as the built-in language.
        {"OpLangPath", u"/nowhere/Gone.lng"_s, "OpLangPath", u""_s},
        // Booleans: any non-zero number is true.
        {"OpAudioWAV", 0, "OpAudioWAV", false},
        {"OpAudioWAV", 2, "OpAudioWAV", true},
        {"OpAudioWAV", -1, "OpAudioWAV", true},
    };
    for (const Case &c : cases) {
        // Each row starts without a store, so a value left by an earlier row, such as the first
        // OpPriority, cannot answer for a later one.
        QFile::remove(store());
        {
            Registry reg(store());
            ASSERT_TRUE(reg.openKey(true));
            const QString name = QString::fromLatin1(c.writeName);
            // Here the row's own value picks the writer, not the option's type. That lets 2 and -1
            // be stored as numbers under the boolean option OpAudioWAV.
            if (const bool *b = std::get_if<bool>(&c.stored))
                reg.writeBool(name, *b);
            else if (const qint32 *i = std::get_if<qint32>(&c.stored))
                reg.writeInteger(name, *i);
            else
                reg.writeString(name, std::get<QString>(c.stored));
        }
        const OptionDef *def = findOption(QLatin1StringView(c.option));
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(show(mirrorValue(readBack(), *def)), show(c.mirror)) << c.writeName;
    }
}

// The size mirrors are 0 when nothing is stored, so the report's flags are what tells a caller
// whether a stored size exists.
TEST_F(OptionTableTest, WindowSizeIsReportedOnlyWhenStored)
{
    makeKeyWithoutOptions();
    StartupRead read;
    readBack(&read);
    EXPECT_TRUE(read.keyOpened);
    EXPECT_FALSE(read.haveWidth);
    EXPECT_FALSE(read.haveHeight);
    {
        Registry reg(store());
        ASSERT_TRUE(reg.openKey(true));
        // Storing the height alone shows that the two flags are set independently of each other.
        reg.writeInteger(u"OpWinHeight"_s, 500);
    }
    readBack(&read);
    EXPECT_FALSE(read.haveWidth);
    EXPECT_TRUE(read.haveHeight);
}

TEST_F(OptionTableTest, UnreadableOrTruncatedStoreGivesDefaultsAndIsNotRewritten)
{
    struct Case
    {
        const char *what;
        QByteArray content;
    };
    // The binary case gives its length, 12, because the data begins with a zero byte and would
    // otherwise be taken as empty.
    const Case cases[] = {
        {"cut inside a value", "[Software\\Fennick Software\\Kestrelmarch]\r\nOpTray=dword:0000"},
        {"cut inside a quoted text",
         "[Software\\Fennick Software\\Kestrelmarch]\r\nOpLastDir=sz:\"/mus"},
        {"binary junk", QByteArray("\x00\xff\xfe\x01garbage\x00", 12)},
    };
    for (const Case &c : cases) {
        QFile f(store());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.content);
        // Closing flushes the bytes to disk before readBack opens the same path.
        f.close();
        Options o = readBack();
        // Whatever can be read is read; what cannot takes its default. No crash.
        EXPECT_FALSE(o.OpTray) << c.what;
        EXPECT_TRUE(o.OpCheckSubDirs) << c.what;
        EXPECT_EQ(o.OpPriority, 4) << c.what;
        // Compares the file byte for byte after the read, so even a rewrite that only tidied the
        // damaged content would fail.
        QFile back(store());
        ASSERT_TRUE(back.open(QIODevice::ReadOnly));
        EXPECT_EQ(back.readAll(), c.content) << c.what << ": a reader never rewrites the store";
    }
}

// Saves from one Options object into another, then checks three places: the mirrors, the store
// through a second Registry, and a new start-up read.
TEST_F(OptionTableTest, DialogSaveWritesThirteenValuesAndTheMirrors)
{
    Options dialog;
    dialog.OpCheckSubDirs = false;
    dialog.OpTray = true;
    dialog.OpPriority = 7;
    dialog.OpAudioSHN = false;
    dialog.OpShutdownType = 2;
    dialog.OpSaveWindow = false;
    // Set only to show that it is left behind: neither the mirrors nor the store may receive it.
    dialog.LastDir = u"/not/a/dialog/value"_s;
    Options mirrors;
    Registry reg(store());
    EXPECT_TRUE(writeDialogOptions(reg, mirrors, dialog, 2));
    EXPECT_FALSE(mirrors.OpCheckSubDirs);
    EXPECT_TRUE(mirrors.OpTray);
    EXPECT_EQ(mirrors.OpPriority, 7);
    EXPECT_EQ(mirrors.OpShutdownType, 2);
    EXPECT_TRUE(mirrors.LastDir.isEmpty()) << "the dialog does not write the last folder";

    Registry check(store());
    ASSERT_TRUE(check.openKey(false));
    // Takes the names from the save order itself, so a value that is listed there but never
    // written is caught.
    for (QLatin1StringView name : dialogSaveOrder())
        EXPECT_TRUE(check.valueExists(QString(name))) << name.data();
    EXPECT_FALSE(check.valueExists(u"OpLastDir"_s));
    EXPECT_FALSE(check.readBool(u"OpSaveWindow"_s));
    EXPECT_EQ(check.readInteger(u"OpPriority"_s), 7);

    // The next start reads the same values.
    Options next = readBack();
    EXPECT_FALSE(next.OpSaveWindow);
    EXPECT_FALSE(next.OpAudioSHN);
    EXPECT_EQ(next.OpShutdownType, 2);

    // No shutdown choice selected: stored as -1, its one-byte mirror 255.
    EXPECT_TRUE(writeDialogOptions(reg, mirrors, dialog, -1));
    // The dialog object still holds 2 from above, so the shutdown type comes from the last
    // argument and not from the dialog's field.
    EXPECT_EQ(mirrors.OpShutdownType, 255);
    Registry again(store());
    ASSERT_TRUE(again.openKey(false));
    // The store keeps the full -1; only the mirror is cut to one byte.
    EXPECT_EQ(again.readInteger(u"OpShutdownType"_s), -1);
}

// When the key cannot be opened, the writers report false where their result is checked and do not
// throw. The mirrors still take the new values, so the running program works with them.
TEST_F(OptionTableTest, FailedWritesStillSetTheMirrors)
{
    // A store below a plain file can be written by nobody, root included.
    QFile blocker(dir.filePath(u"file"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The path runs through the plain file as if it were a folder, so neither the folder nor the
    // store can be created.
    Registry reg(dir.filePath(u"file/sub/registry.ini"_s));
    Options mirrors;
    Options dialog;
    dialog.OpOnlySmallest = true;
    EXPECT_FALSE(writeDialogOptions(reg, mirrors, dialog, 1));
    EXPECT_TRUE(mirrors.OpOnlySmallest);
    EXPECT_EQ(mirrors.OpShutdownType, 1);
    EXPECT_FALSE(writeLangPath(reg, mirrors, u"/x/German.lng"_s));
    EXPECT_EQ(mirrors.LangPath, u"/x/German.lng"_s);
    writeLastDir(reg, mirrors, u"/music"_s);
    EXPECT_EQ(mirrors.LastDir, u"/music"_s);
    writeShutdown(reg, mirrors, true);
    EXPECT_TRUE(mirrors.OpShutdown);
    // This writer takes no mirrors, so its result is the only thing to check.
    EXPECT_FALSE(writeDefaultDev(reg, 1));
    writeWindowGeometry(reg, mirrors, {150, 120, 900, 640, true});
    EXPECT_EQ(mirrors.OpWinWidth, 900);
    EXPECT_TRUE(mirrors.OpWindowMax);
    EXPECT_EQ(readShutdownTypeAfterSet(reg), std::nullopt) << "the key does not open";
}

TEST_F(OptionTableTest, AValueThatCannotBeWrittenAfterTheKeyOpenedThrowsAndStillSetsTheMirrors)
{
    // A store whose name (the longest a file may have) leaves no room for its side file's:
    // the key opens, but no value can be stored.
    const QString store = dir.filePath(QString(251, u'r') + u".ini"_s);
    QFile made(store);
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.close();
    Registry reg(store);
    Options mirrors;
    Options dialog;
    dialog.OpTray = true;
    // Unlike the case where the key does not open, a write that fails afterwards throws. The
    // mirrors must be set all the same, as the next two checks show.
    EXPECT_THROW(writeDialogOptions(reg, mirrors, dialog, 2), RegistryError);
    EXPECT_TRUE(mirrors.OpTray);
    EXPECT_EQ(mirrors.OpShutdownType, 2);
    EXPECT_THROW(writeLangPath(reg, mirrors, u"/x/German.lng"_s), RegistryError);
    EXPECT_EQ(mirrors.LangPath, u"/x/German.lng"_s);
    // The store is still empty, so the failed writes left nothing half written behind.
    EXPECT_EQ(QFileInfo(store).size(), 0);
}

TEST_F(OptionTableTest, SingleValueWritersAndTheirReaders)
{
    Registry reg(store());
    Options mirrors;
    writeShutdown(reg, mirrors, true);
    // A key made by one stored value: the geometry is not saved at the next close.
    Options next = readBack();
    EXPECT_TRUE(next.OpShutdown);
    EXPECT_FALSE(next.OpSaveWindow);
    EXPECT_EQ(next.LastDir, AppDir);

    // The geometry writer takes the preset path from the mirrors and stores it along with the
    // window values, as the read below shows.
    mirrors.PresetPath = u"/p/dark.pre"_s;
    // The fields stand in the order first splitter, second splitter, width, height, maximised.
    writeWindowGeometry(reg, mirrors, {170, 130, 820, 610, false});
    next = readBack();
    EXPECT_EQ(next.OpWinSplit1, 170);
    EXPECT_EQ(next.OpWinSplit2, 130);
    EXPECT_EQ(next.OpWinWidth, 820);
    EXPECT_EQ(next.OpWinHeight, 610);
    EXPECT_FALSE(next.OpWindowMax);
    EXPECT_EQ(next.PresetPath, u"/p/dark.pre"_s);

    // The second argument is the highest index allowed. With nothing stored the result is 0; a
    // stored 2 passes with a limit of 3 but falls back to 0 with a limit of 1.
    EXPECT_EQ(readDefaultDev(reg, 3), 0);
    EXPECT_TRUE(writeDefaultDev(reg, 2));
    EXPECT_EQ(readDefaultDev(reg, 3), 2);
    EXPECT_EQ(readDefaultDev(reg, 1), 0) << "beyond the last drive: the first";

    // The key opens but the value is missing, which gives 0; an empty result is kept for a key
    // that does not open.
    EXPECT_EQ(readShutdownTypeAfterSet(reg), 0);
    Registry w(store());
    ASSERT_TRUE(w.openKey(true));
    w.writeInteger(u"OpShutdownType"_s, 1);
    // The value was written through another Registry, so this read must fetch it from the store
    // again.
    EXPECT_EQ(readShutdownTypeAfterSet(reg), 1);
}

TEST_F(OptionTableTest, DialogShowReadsStoredValuesOrResetsTheMirrors)
{
    Options dialog;
    Options mirrors;
    // Both mirrors start at the opposite of the dialog's defaults, so a reset is visible in each.
    mirrors.OpTray = true;
    mirrors.OpSaveWindow = false;
    mirrors.LastDir = u"/kept"_s;
    Registry reg(store());
    DialogRead read = readDialogOptions(reg, dialog, mirrors);
    EXPECT_FALSE(read.keyOpened);
    EXPECT_EQ(read.langPathState, -1);
    EXPECT_FALSE(mirrors.OpTray) << "no key: the mirrors take the dialog's defaults";
    EXPECT_TRUE(mirrors.OpSaveWindow);
    EXPECT_EQ(mirrors.LastDir, u"/kept"_s) << "only the dialog's values are reset";
    EXPECT_TRUE(dialog.OpSaveWindow);

    // A separate set of mirrors takes what the writers change, leaving the ones under test alone.
    Options m2;
    writeShutdown(reg, m2, true); // the key exists, OpSaveWindow does not
    writeLangPath(reg, m2, u"/gone/French.lng"_s);
    mirrors.OpTray = true;
    read = readDialogOptions(reg, dialog, mirrors);
    EXPECT_TRUE(read.keyOpened);
    EXPECT_TRUE(dialog.OpSaveWindow) << "the dialog ticks it when missing";
    EXPECT_TRUE(mirrors.OpTray) << "with a key the mirrors are not touched";
    // The language path was stored but its file does not exist, which gives 0; -1 means that the
    // language was not read at all.
    EXPECT_EQ(read.langPathState, 0);
    EXPECT_TRUE(read.error.isEmpty());

    // A value of the wrong type ends the read with its error: the values before it are
    // read, the ones after it and the language are not.
    {
        Registry w(store());
        ASSERT_TRUE(w.openKey(true));
        w.writeBool(u"OpOnlySmallest"_s, true);
        w.writeString(u"OpTray"_s, u"yes"_s);
        w.writeInteger(u"OpPriority"_s, 6);
    }
    Options partial;
    // 2 is neither the stored 6 nor the default 4, so finding it afterwards proves that the read
    // stopped before this option.
    partial.OpPriority = 2;
    read = readDialogOptions(reg, partial, mirrors);
    EXPECT_TRUE(read.error.contains(u"OpTray"_s)) << read.error.toStdString();
    EXPECT_TRUE(partial.OpOnlySmallest);
    EXPECT_EQ(partial.OpPriority, 2);
    EXPECT_EQ(read.priority, std::nullopt);
    EXPECT_EQ(read.langPathState, -1);
    {
        Registry w(store());
        ASSERT_TRUE(w.openKey(true));
        w.writeString(u"OpShutdownType"_s, u"2"_s);
    }
    // A value of the wrong type throws here, whereas a missing value gives 0 and a key that does
    // not open gives an empty result.
    EXPECT_THROW(readShutdownTypeAfterSet(reg), RegistryError);
}
