// Preset files and colour values without a window: names and numbers both ways, the file's
// exact lines, writes into an existing file, missing keys, values that are no colour, and
// the reserved name of the automatic preset.
#include "ColorPreset.h"
#include "ProfileIni.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

// The tests call the ColorPreset functions directly: colour text to TColor and back, preset files
// in temporary folders, and checks on names. A Scheme goes out through writePreset and is compared
// byte for byte or read back with readPreset, while hand-made files feed the reading side. Bad
// names and values come back as ColorPresetError, a place that cannot be written as
// ProfileIniError. PrintTo makes GoogleTest show a QString as quoted text in failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

using namespace Qt::StringLiterals;
using namespace ColorPreset;

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so a byte comparison
// fails on it instead of stopping the test.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Has to return void, as ASSERT_TRUE leaves with a plain return. That return ends only this
// helper; the calling test goes on. Without QIODevice::Text the \r\n in the literals reaches the
// disk as written.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

TEST(ColorValues, NamesAndNumbersBothWays)
{
    struct Case
    {
        TColor value;
        const char *text;
    };
    // Red sits in the low byte: clSkyBlue, 0x00F0CAA6, is blue F0, green CA, red A6. A value
    // without a name is written as $ and eight hex digits, and 0x80000019 shows that this can
    // happen in the system range too. Each pair must hold in both directions.
    const Case named[] = {
        {0x00000000, "clBlack"},      {0x00F0CAA6, "clSkyBlue"},    {0x00C0C0C0, "clSilver"},
        {0x00A4A0A0, "clMedGray"},    {0x00F0FBFF, "clCream"},      {0x8000000F, "clBtnFace"},
        {0x80000008, "clWindowText"}, {0x80000015, "cl3DDkShadow"}, {0x8000001E, "clMenuBar"},
        {0x80000000, "clScrollBar"},  {0x20000000, "clDefault"},    {0x1FFFFFFF, "clNone"},
        {0x00F7EEDB, "$00F7EEDB"},    {0x00FFEBC1, "$00FFEBC1"},    {0x80000019, "$80000019"},
        {0xFFFFFFFF, "$FFFFFFFF"},    {0x00000001, "$00000001"},
    };
    for (const Case &c : named) {
        EXPECT_EQ(colorToString(c.value), QString::fromLatin1(c.text)) << c.text;
        EXPECT_EQ(stringToColor(QString::fromLatin1(c.text)), c.value) << c.text;
    }
}

TEST(ColorValues, WhatReadsAsAColour)
{
    struct Case
    {
        const char *text;
        // nullopt means the text is no colour, which must stay distinct from 0, as that is black.
        std::optional<TColor> value;
    };
    // Decimal text must fit 32 signed bits and is kept as its bit pattern: -1 becomes 0xFFFFFFFF
    // and -2147483648 becomes 0x80000000. Hex after $, x or 0x may use all eight digits, so
    // $80000008 passes. Leading blanks and a plus sign are accepted, blanks inside are not.
    const Case cases[] = {
        {"CLSKYBLUE", 0x00F0CAA6},
        {"clskyblue", 0x00F0CAA6},
        {"15780518", 0x00F0CAA6}, // the sky blue as a decimal number
        {"  42", 42},
        {"+7", 7},
        {"-1", 0xFFFFFFFF},
        {"-2147483648", 0x80000000},
        {"2147483647", 0x7FFFFFFF},
        {"2147483648", std::nullopt}, // beyond 32 signed bits
        {"$F0CAA6", 0x00F0CAA6},
        {"x1f", 0x1F},
        {"XFF", 0xFF},
        {"0xFF", 0xFF},
        {"0XfF", 0xFF},
        {"$80000008", 0x80000008},
        {"$123456789", std::nullopt}, // more than eight digits
        {"$", std::nullopt},
        {"$12G", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"12 34", std::nullopt},
        {"clSkyBlu", std::nullopt},
        {"sky blue", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(stringToColor(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(PresetFile, NewFileHoldsTheSectionAndEightKeysInWriteOrder)
{
    QTemporaryDir dir;
    const QString path = presetPath(dir.path(), u"Ocean"_s);
    EXPECT_EQ(path, dir.path() + u"/Ocean.pre"_s);
    writePreset(path, builtInScheme());
    // Comparing raw bytes fixes the key order, the CRLF line ends and the choice between name and
    // number. Reading the file back with readPreset would let all three change unseen.
    EXPECT_EQ(readAll(path), QByteArray("[Kestrelmarch Color Preset]\r\n"
                                        "GradientStart=$00F7EEDB\r\n"
                                        "GradientEnd=clSkyBlue\r\n"
                                        "ButtonFace=clSkyBlue\r\n"
                                        "ButtonHover=$00FFEBC1\r\n"
                                        "ButtonDown=$00FFEBC1\r\n"
                                        "ButtonDisabled=clSilver\r\n"
                                        "ButtonText=clBlack\r\n"
                                        "Text=clBlack\r\n"));
    // Nothing is left beside it: the file was written whole and renamed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"Ocean.pre"_s});
}

TEST(PresetFile, NamesThatWouldLeaveThePresetFolderAreRefused)
{
    // Only paths are built in this test, so the folder need not exist.
    const QString dir = u"/p/Presets"_s;
    struct Case { QString name; const char *reason; };
    const Case refused[] = {
        {u"../escape"_s, "outside the preset folder"},
        {u"../../../../elsewhere/x"_s, "outside the preset folder"},
        {u"sub/x"_s, "outside the preset folder"},
        {u"a"_s + QChar(u'\0') + u"b"_s, "NUL"},
        {u"."_s, "name folders"},
        {u".."_s, "name folders"},
    };
    for (const Case &c : refused) {
        try {
            presetPath(dir, c.name);
            // ADD_FAILURE notes the failure and goes on, so the remaining names are still tried.
            ADD_FAILURE() << c.name.toStdString() << " was taken";
        } catch (const ColorPresetError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.reason))) << e.what();
        }
    }
    // Dots and backslashes inside a name are ordinary characters here.
    for (const QString &name : {u"..."_s, u"..x"_s, u". "_s, u"a\\b"_s, u" "_s})
        EXPECT_EQ(presetPath(dir, name), dir + u'/' + name + u".pre"_s) << name.toStdString();
}

TEST(PresetFile, RoundTripOfEverySwatchOnItsOwn)
{
    QTemporaryDir dir;
    const QString path = presetPath(dir.path(), u"trip"_s);
    // Each swatch gets a colour of its own, so a swapped key would show.
    Scheme s;
    // Swatches count from 1. The channels stay within a byte over the whole run: n = 1 gives 20,
    // 245, 1 and n = 8 gives 160, 175, 8.
    for (int n = 1; n <= SwatchCount; ++n)
        s.at(n) = rgbColor(n * 20, 255 - n * 10, n);
    // One swatch gets a system colour, so a write that turned it into the RGB value of the moment
    // would show.
    s.at(ButtonText) = clWindowText;
    writePreset(path, s);
    EXPECT_EQ(readPreset(path), s);
    EXPECT_EQ(readPreset(path).at(ButtonText), clWindowText);
}

TEST(PresetFile, WritingIntoAnExistingFileKeepsItsOtherLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"mine.pre"_s);
    // The section name stands here in lower case. writePreset must find it all the same and keep
    // its spelling; adding a second section would make the list of sections below three entries
    // long.
    writeFile(path, "; my favourite\r\n"
                    "[kestrelmarch color preset]\r\n"
                    "Text=clRed\r\n"
                    "Note=keep me\r\n"
                    "[Other]\r\n"
                    "x=1\r\n");
    writePreset(path, uniformScheme(clBtnFace));
    const ProfileIni ini(path);
    EXPECT_EQ(ini.readString(u"Other"_s, u"x"_s, {}), u"1"_s);
    EXPECT_EQ(ini.readString(sectionName(), u"Note"_s, {}), u"keep me"_s);
    EXPECT_EQ(ini.sections(), (QStringList{u"kestrelmarch color preset"_s, u"Other"_s}));
    const QByteArray bytes = readAll(path);
    EXPECT_TRUE(bytes.startsWith("; my favourite\r\n"));
    EXPECT_TRUE(bytes.contains("Text=clBtnFace\r\nNote=keep me\r\n")); // replaced in place
    EXPECT_EQ(readPreset(path), uniformScheme(clBtnFace));
}

TEST(PresetFile, MissingKeysGiveTheirMissingKeyColours)
{
    QTemporaryDir dir;
    // These stand in swatch order, not in the file's write order: the disabled button's silver is
    // swatch 8 here, while ButtonDisabled is the sixth key written.
    const Scheme missing{
        {clWhite, clSkyBlue, clSkyBlue, 0x00FFEBC1, 0x00FFEBC1, clWindowText, clBlack, clSilver}};
    const QString empty = dir.filePath(u"empty.pre"_s);
    // Neither an empty file nor one without the section is an error; each key falls back on its
    // own.
    writeFile(empty, "");
    EXPECT_EQ(readPreset(empty), missing);
    const QString noSection = dir.filePath(u"other.pre"_s);
    writeFile(noSection, "[Something]\r\nText=clRed\r\n");
    EXPECT_EQ(readPreset(noSection), missing);

    const QString partial = dir.filePath(u"partial.pre"_s);
    // Keys match whatever their case, and blanks around the equals sign are dropped. clRed and
    // decimal 255 are the same value, 0x000000FF, because red is the low byte.
    writeFile(partial, "[Kestrelmarch Color Preset]\r\ntext=clRed\r\nGRADIENTEND = 255\r\n");
    Scheme expected = missing;
    expected.at(Text) = 0x000000FF;
    expected.at(GradientEnd) = 0x000000FF;
    EXPECT_EQ(readPreset(partial), expected);
    // The built-in scheme differs from the missing-key one in two swatches only.
    EXPECT_NE(builtInScheme().at(GradientStart), missing.at(GradientStart));
    EXPECT_NE(builtInScheme().at(ButtonText), missing.at(ButtonText));
}

TEST(PresetFile, AValueThatIsNoColourNamesTheKeyAndTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"bad.pre"_s);
    writeFile(path, "[Kestrelmarch Color Preset]\r\nGradientStart=clRed\r\nButtonHover=pink\r\n");
    // A good key stands before the bad one: a single bad value fails the whole read, so the caller
    // gets no half-filled scheme. The catch is written out because the message is checked too.
    try {
        readPreset(path);
        FAIL() << "a value that is no colour was read";
    } catch (const ColorPresetError &e) {
        EXPECT_TRUE(e.message().contains(u"pink"_s)) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(u"ButtonHover"_s)) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
    }
}

TEST(PresetFile, AnUnwritablePlaceThrowsAndLeavesTheOldFile)
{
    QTemporaryDir dir;
    EXPECT_THROW(writePreset(dir.filePath(u"no/such/folder.pre"_s), builtInScheme()),
                 ProfileIniError);
    const QString path = dir.filePath(u"kept.pre"_s);
    writePreset(path, uniformScheme(clBlack));
    // The right is taken from the folder, not from the file: a write that puts a new file beside
    // the old one and renames it needs a writable folder.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (QFileInfo(dir.path()).isWritable()) {
        // The rights go back before the skip, because GTEST_SKIP returns at once and QTemporaryDir
        // still has to empty the folder.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner);
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    }
    EXPECT_THROW(writePreset(path, builtInScheme()), ProfileIniError);
    // Restored before the final check, so that the folder can be removed even if that check fails.
    QFile::setPermissions(dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(readPreset(path), uniformScheme(clBlack));
}

TEST(PresetNames, TheAutomaticPresetAndTheReservedName)
{
    // The automatic preset has no .pre ending, unlike the paths presetPath gives.
    EXPECT_EQ(autoPresetPath(u"/app/Presets"_s), u"/app/Presets/last used"_s);
    // The whole name has to match and nothing is trimmed, so one blank or dot more makes it an
    // ordinary name.
    const std::pair<const char *, bool> cases[] = {
        {"last used", true},   {"LAST USED", true},   {"Last Used", true},
        {"lAsT uSeD", true},   {"last used ", false}, {" last used", false},
        {"last used.", false}, {".last used", false}, {"last used.pre", false},
        {"lastused", false},   {"", false},           {"   ", false},
    };
    for (const auto &[name, reserved] : cases)
        EXPECT_EQ(isReservedName(QString::fromLatin1(name)), reserved) << name;
    // Only A to Z are lowered: a dotless capital I is no "i".
    EXPECT_FALSE(isReservedName(u"LAST USED"_s.replace(u'S', QChar(0x017F))));
}
