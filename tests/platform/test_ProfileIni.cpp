/*
 * Pins down how ProfileIni reads, lists and writes INI files, by comparing results with exact
 * values and exact bytes on disk. One sample text with an odd line for each reading rule feeds
 * both the parameterized reading test, run once per line end, and the check that keyLines() agrees
 * with the section reads. The write tests prepare a file, change it through one or more ProfileIni
 * objects, then read it back raw or through a fresh object, so that what an object remembers is
 * not mistaken for what was stored. Failed writes must throw ProfileIniError and leave the file's
 * bytes as they were.
 */
#include "TestHelpers.h"
#include "ProfileIni.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Lines joined with the given line end.
QByteArray lines(std::initializer_list<QByteArray> list, const QByteArray &end)
{
    // The end also follows the last line, so text appended to the result starts on a line of its
    // own.
    QByteArray out;
    for (const QByteArray &l : list)
        out += l + end;
    return out;
}

// Only the first ProfileIni::MaxValueLength characters of this are expected back, so it must not
// become shorter than that limit.
const QByteArray LongValue(3000, 'x');

// The expected lists and counts below follow this text line by line: a key added under [Main]
// changes the readSection list and the 14 values, and one added before "Long" moves its index as
// well.
QByteArray readingRulesFile(const QByteArray &end)
{
    return lines({"Orphan=before any section",
                  "; header comment",
                  "",
                  "[Main]",
                  "Key=Value",
                  "  Spaced   =   some value  \t",
                  "Dup=first",
                  "DUP=second",
                  ";Hidden=comment",
                  "   ; Indented=comment",
                  "Empty=",
                  "Equals=a=b",
                  "Nbsp=\xc2\xa0kept\xc2\xa0",
                  "Long=" + LongValue,
                  "Number = 42",
                  "Negative= -7 ",
                  "Leading=12abc",
                  "Plus=+5",
                  "Word=abc",
                  "Huge=99999999999",
                  "",
                  "  [ Other ]  ",
                  "key=other section"},
                 end);
}

} // namespace

// The parameter is the line end that the sample file is written with.
class ProfileIniReading : public ::testing::TestWithParam<const char *>
{
};

TEST_P(ProfileIniReading, ReadingRules)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"rules.ini"_s);
    writeAll(path, readingRulesFile(GetParam()));
    const ProfileIni ini(path);

    struct Case
    {
        QString section, key, expected;
    };
    // A marker that occurs nowhere in the file, so a key that is present but empty can be told
    // from one that is absent.
    const QString d = u"<default>"_s;
    const Case cases[] = {
        {u"Main"_s, u"Key"_s, u"Value"_s},
        {u"mAIN"_s, u"kEY"_s, u"Value"_s},                      // names without case
        {u"Main"_s, u"Spaced"_s, u"some value"_s},              // blanks around key and value
        {u"Main"_s, u"dup"_s, u"first"_s},                      // first of two keys wins
        {u"Main"_s, u"Hidden"_s, d},                            // comment lines hold no keys
        {u"Main"_s, u";Hidden"_s, d},
        {u"Main"_s, u"Empty"_s, QString()},                     // present, empty: not the default
        {u"Main"_s, u"Equals"_s, u"a=b"_s},                     // the first "=" splits
        {u"Main"_s, u"Nbsp"_s, u"\u00a0kept\u00a0"_s},          // only spaces and tabs are blanks
        {u"Main"_s, u"Long"_s, QString(ProfileIni::MaxValueLength, u'x')},
        {u"Main"_s, u"Missing"_s, d},
        {u"Nowhere"_s, u"Key"_s, d},
        {u"Main"_s, u"Orphan"_s, d},                            // lines before any section
        {u"Other"_s, u"KEY"_s, u"other section"_s},             // blanks around a section name
        {u"Main"_s, u"key"_s, u"Value"_s},                      // sections do not mix
    };
    for (const Case &c : cases)
        EXPECT_EQ(ini.readString(c.section, c.key, d), c.expected) << c.section.toStdString()
                                                                   << "/" << c.key.toStdString();

    // A number is read from the leading part of the value: "12abc" gives 12 and "+5" gives 5. The
    // default of -1 comes back for no digits, an empty value, a missing key, and 99999999999,
    // which does not fit a 32-bit int.
    const struct
    {
        const char *key;
        int expected;
    } numbers[] = {{"Number", 42}, {"Negative", -7}, {"Leading", 12}, {"Plus", 5},
                   {"Word", -1},   {"Empty", -1},    {"Huge", -1},    {"Missing", -1}};
    for (const auto &n : numbers)
        EXPECT_EQ(ini.readInteger(u"main"_s, QString::fromUtf8(n.key), -1), n.expected) << n.key;

    EXPECT_EQ(ini.sections(), (QStringList{u"Main"_s, u"Other"_s}));
    EXPECT_TRUE(ini.sectionExists(u"OTHER"_s));
    EXPECT_FALSE(ini.sectionExists(u"Orphan"_s));
    // Thirteen names for fourteen key lines: DUP counts as a repeat of Dup and is left out here,
    // whereas readSectionValues keeps both lines.
    EXPECT_EQ(ini.readSection(u"Main"_s),
              (QStringList{u"Key"_s, u"Spaced"_s, u"Dup"_s, u"Empty"_s, u"Equals"_s, u"Nbsp"_s,
                           u"Long"_s, u"Number"_s, u"Negative"_s, u"Leading"_s, u"Plus"_s,
                           u"Word"_s, u"Huge"_s}));
    const QStringList values = ini.readSectionValues(u"main"_s);
    ASSERT_EQ(values.size(), 14);
    EXPECT_EQ(values.mid(0, 6),
              (QStringList{u"Key=Value"_s, u"Spaced=some value"_s, u"Dup=first"_s,
                           u"DUP=second"_s, u"Empty="_s, u"Equals=a=b"_s}));
    // Index 7 is the "Long" line. The limit applies to the value alone, so the five characters of
    // "Long=" come on top of it.
    EXPECT_EQ(values[7].size(), 5 + ProfileIni::MaxValueLength);
}

// Test names may hold only letters, digits and underscores, so the line ends themselves cannot
// serve as names.
INSTANTIATE_TEST_SUITE_P(LineEnds, ProfileIniReading, ::testing::Values("\r\n", "\n"),
                         [](const auto &info) {
                             return std::string(info.param[0] == '\r' ? "CRLF" : "LF");
                         });

TEST(ProfileIni, EncodingsAndMissingFiles)
{
    QTemporaryDir dir;
    const QString ansi = dir.filePath(u"ansi.lng"_s);
    // Windows-1252: euro sign, e acute, left and right double quotes, an undefined byte.
    writeAll(ansi, "[Language]\r\nName=\x80 caf\xe9 \x93q\x94 \x81\r\n");
    // The byte 0xe9 followed by a space is not valid UTF-8, so the file is read as Windows-1252.
    // The undefined byte 0x81 becomes U+0081 instead of being dropped.
    EXPECT_EQ(ProfileIni(ansi).readString(u"Language"_s, u"Name"_s, {}),
              u"\u20ac caf\u00e9 \u201cq\u201d \u0081"_s);

    const QString utf8 = dir.filePath(u"utf8.lng"_s);
    // The byte order mark must not count as part of the first line, or "[Language]" would not be
    // recognized as a section.
    writeAll(utf8, "\xEF\xBB\xBF[Language]\r\nName=\xe2\x82\xac caf\xc3\xa9\r\n");
    EXPECT_EQ(ProfileIni(utf8).readString(u"language"_s, u"name"_s, {}), u"\u20ac caf\u00e9"_s);

    const ProfileIni missing(dir.filePath(u"none.ini"_s));
    EXPECT_FALSE(missing.readFailed());
    EXPECT_TRUE(missing.sections().isEmpty());
    EXPECT_TRUE(missing.readSectionValues(u"A"_s).isEmpty());
    EXPECT_EQ(missing.readString(u"A"_s, u"b"_s, u"dflt"_s), u"dflt"_s);

    const ProfileIni resource(u":/platform-test/resource.ini"_s);
    EXPECT_EQ(resource.readString(u"res"_s, u"key"_s, {}), u"from resource"_s);
}

TEST(ProfileIni, KeyLinesAgreeWithSectionReads)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"keylines.ini"_s);
    // The sample ends inside [Other], so "NoEquals" belongs to that section. The [MAIN] after it
    // repeats [Main] in other letters, and its key must not turn up in either reading.
    writeAll(path, readingRulesFile("\r\n") + "NoEquals\r\n[MAIN]\r\nKey=a repeated section\r\n");
    const ProfileIni ini(path);

    QList<std::pair<QString, QStringList>> fromKeyLines;
    for (const ProfileIni::KeyLine &line : ini.keyLines()) {
        // A new group starts whenever the section changes, so key lines given for the repeated
        // [MAIN] would form a third group and fail the size check below.
        if (fromKeyLines.isEmpty() || fromKeyLines.last().first != line.section)
            fromKeyLines.append({line.section.toString(), {}});
        fromKeyLines.last().second.append(
            line.hasEquals ? line.key.toString() + u'=' + line.value.toString() : line.key.toString());
    }
    QList<std::pair<QString, QStringList>> fromSections;
    for (const QString &section : ini.sections())
        fromSections.append({section, ini.readSectionValues(section)});
    EXPECT_EQ(fromKeyLines, fromSections);
    ASSERT_EQ(fromKeyLines.size(), 2); // no orphan key, no repeated [MAIN]
    EXPECT_EQ(fromKeyLines[1].second.last(), u"NoEquals"_s);
}

TEST(ProfileIni, BatchWritesAllOrNothing)
{
    QTemporaryDir dir;
    const QString one = dir.filePath(u"one.ini"_s);
    const QString batch = dir.filePath(u"batch.ini"_s);
    const QByteArray start = "; kept\r\n[A]\r\nx = old\r\n\r\n[B]\r\ny=1\r\n";
    writeAll(one, start);
    writeAll(batch, start);
    // The cases in turn: replace a key found under other letter case, append to an existing
    // section, create a section, and go back to an earlier section after a new one was added at
    // the end.
    const QList<ProfileIni::Write> writes = {{u"a"_s, u"X"_s, u"new"_s},
                                             {u"B"_s, u"z"_s, u"2"_s},
                                             {u"C"_s, u"w"_s, u"3"_s},
                                             {u"A"_s, u"v"_s, u"4"_s}};
    // Writing one by one gives the reference result; the batch has to produce the same bytes.
    ProfileIni single(one);
    for (const ProfileIni::Write &w : writes)
        single.writeString(w.section, w.key, w.value);
    ProfileIni(batch).writeStrings(writes);
    EXPECT_EQ(readAll(batch), readAll(one));
    // "v=4" goes directly after the last key of [A], ahead of the blank line that separates it
    // from [B]. The blanks in "x = old" are gone from the replaced line.
    EXPECT_EQ(readAll(batch), QByteArray("; kept\r\n[A]\r\nx=new\r\nv=4\r\n\r\n[B]\r\ny=1\r\nz=2\r\n"
                                         "\r\n[C]\r\nw=3\r\n"));

    // One write that cannot be a line: none of them is made.
    const QByteArray before = readAll(batch);
    // The valid write comes first on purpose: were the writes stored as they are checked, x would
    // already have become "fine".
    EXPECT_THROW(ProfileIni(batch).writeStrings({{u"A"_s, u"x"_s, u"fine"_s},
                                                 {u"A"_s, u"bad"_s, u"two\nlines"_s}}),
                 ProfileIniError);
    EXPECT_EQ(readAll(batch), before);
}

TEST(ProfileIni, WritesInPlaceWithCrLf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"presets.ini"_s);
    // The file starts with bare LF, and the expected bytes further down have CRLF throughout,
    // including the lines no write touched.
    writeAll(path, lines({"; kept comment", "[A]", "a = 1", "; inside A", "junk line",
                          "A=shadowed", "", "[B]", "b=2"},
                         "\n"));
    ProfileIni ini(path);
    // "a = 1" changes while "A=shadowed" stays, because reading also takes the first of two equal
    // keys; changing the later one would have no visible effect.
    ini.writeString(u"a"_s, u"A"_s, u"new value"_s); // first occurrence, key keeps its spelling
    ini.writeString(u"A"_s, u"c"_s, u"3"_s);         // appended to its section
    // A null value is stored as "x=", a key that is present and empty, and a blank line is put
    // before the new section.
    ini.writeString(u"C"_s, u"x"_s, QString());      // a new section at the end
    ini.writeString(u"B"_s, u"b"_s, u"\u20ac"_s);    // written as UTF-8
    EXPECT_EQ(readAll(path), lines({"; kept comment", "[A]", "a=new value", "; inside A",
                                    "junk line", "A=shadowed", "c=3", "", "[B]",
                                    "b=\xe2\x82\xac", "", "[C]", "x="},
                                   "\r\n"));
    // The object that wrote sees its own changes without being made anew.
    EXPECT_EQ(ini.readString(u"A"_s, u"c"_s, {}), u"3"_s);

    const ProfileIni again(path);
    EXPECT_EQ(again.readString(u"A"_s, u"a"_s, {}), u"new value"_s);
    EXPECT_EQ(again.readString(u"B"_s, u"B"_s, {}), u"\u20ac"_s);
    EXPECT_EQ(again.readSectionValues(u"C"_s), QStringList{u"x="_s});

    // A write sees what another writer stored after this object read the file.
    ProfileIni other(path);
    // ini was constructed before this write, so the key can survive the next one only if ini takes
    // in the file again before it stores. Writing out its older copy would lose "from other".
    other.writeString(u"B"_s, u"from other"_s, u"1"_s);
    ini.writeString(u"B"_s, u"mine"_s, u"2"_s);
    EXPECT_EQ(ProfileIni(path).readSection(u"B"_s),
              (QStringList{u"b"_s, u"from other"_s, u"mine"_s}));

    // A new file is made with its section.
    const QString fresh = dir.filePath(u"fresh.ini"_s);
    ProfileIni(fresh).writeString(u"S"_s, u"k"_s, u"v"_s);
    EXPECT_EQ(readAll(fresh), "[S]\r\nk=v\r\n");
}

TEST(ProfileIni, WriteFailuresNameTheFileAndLeaveItAlone)
{
    QTemporaryDir dir;
    // A regular file used as a folder makes the path impossible to create even for root, which
    // permission bits would not.
    const QString blocker = dir.filePath(u"plain-file"_s);
    writeAll(blocker, "not a folder");
    const QString unwritable = blocker + u"/x.ini"_s;
    ProfileIni ini(unwritable);
    try {
        // Caught by hand instead of with EXPECT_THROW, because the text of the exception is
        // checked too.
        ini.writeString(u"S"_s, u"k"_s, u"v"_s);
        FAIL() << "no error";
    } catch (const ProfileIniError &e) {
        EXPECT_TRUE(e.message().contains(unwritable)) << e.what();
        EXPECT_EQ(QString::fromUtf8(e.what()), e.message());
    }
    // The failed value must not linger in memory either, or the object would report something that
    // was never stored.
    EXPECT_EQ(ini.readString(u"S"_s, u"k"_s, u"none"_s), u"none"_s);

    // Files under ":/" are built-in Qt resources: they can be read like files but not written.
    ProfileIni resource(u":/platform-test/resource.ini"_s);
    EXPECT_THROW(resource.writeString(u"Res"_s, u"Key"_s, u"v"_s), ProfileIniError);

    // Values or names that would read back as other lines.
    const QString path = dir.filePath(u"lines.ini"_s);
    writeAll(path, "[S]\r\nk=v\r\n");
    ProfileIni file(path);
    // Stored as they are, the first value would add a section header "[lines]", and the key "a=b"
    // would read back as key "a" with the value "b=v", since the first "=" splits.
    EXPECT_THROW(file.writeString(u"S"_s, u"k"_s, u"two\r\n[lines]"_s), ProfileIniError);
    EXPECT_THROW(file.writeString(u"S"_s, u"a=b"_s, u"v"_s), ProfileIniError);
    EXPECT_THROW(file.writeString(u"S]x"_s, u"k"_s, u"v"_s), ProfileIniError);
    EXPECT_EQ(readAll(path), "[S]\r\nk=v\r\n");
}
