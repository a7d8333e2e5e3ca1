/*
 * Checks how the translatable texts are stored, read, written and exported, from the built-in list
 * to files on disk. The first two tests compare the built-in list with literal lines and counts;
 * the rest use a fixture that gives each test a temporary folder. There bytes go to a file,
 * LanguageFile reads it, and titles, captions or message lines are compared; where messages
 * matter, their lines pass on through MessageList::replace, which numbers them. Unusable input
 * must end in defaults, while a failed write must throw an error that names the path.
 */
#include "LanguageFile.h"
#include "MessageList.h"
#include "ProfileIni.h"

#include <km/BuildConfig.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

// GoogleTest finds this overload by argument-dependent lookup in QString's own namespace, the
// global one, so it has to stay outside the unnamed namespace below. The quotes make blanks at
// either end visible.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using namespace Qt::StringLiterals;

// An ASSERT returns from the function it stands in, so this one must be void, and a failure here
// marks the test as failed without stopping the caller.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    // WriteOnly truncates what was there, and f is flushed and closed on leaving the function, so
    // a caller can read the file right away.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class LanguageFileTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString file(const QString &name) const { return dir.filePath(name); }
    QString written(const QByteArray &bytes, const QString &name = u"test.lng"_s)
    {
        writeBytes(file(name), bytes);
        return file(name);
    }
};

} // namespace

// Walks the list with one running index, so a line too many or too few shifts all that follows and
// shows up in the next checks.
TEST(BuiltInText, SectionsHoldTheirKeysInOrder)
{
    const QStringList &text = MessageList::builtInText();
    // The 323 lines add up from the table below: 11 for the header, 30 for two blanks and a
    // section name in each of ten groups, 12 separator comments, 243 keys and 27 comments among
    // the keys.
    ASSERT_EQ(text.size(), 323);
    EXPECT_EQ(text.filter(QRegularExpression(u"^;"_s)).size(), 49);
    EXPECT_EQ(std::count(text.begin(), text.end(), QString()), 21);

    // Every section stands after a blank line, its separator comment(s) and a blank line.
    const struct
    {
        QString section;
        QStringList separator;
        int keys;
    } groups[] = {
        {u"Language"_s, {u"; INI file information"_s}, 4},
        {u"MainFrm"_s, {u"; -= MAIN WINDOW  =-"_s}, 21},
        {u"OptionsFrm"_s, {u"; -= OPTIONS WINDOW =-"_s}, 30},
        {u"AboutFrm"_s, {u"; -= ABOUT WINDOW =-"_s}, 13},
        {u"ShutdownFrm"_s,
         {u"; -= SHUTDOWN WINDOW =- (only seen when shutdown is activated)"_s},
         4},
        {u"CDRipTestForm"_s, {u"; -= AUDIO CD WINDOW =-"_s}, 7},
        {u"LogShowFrm"_s, {u"; -= SHOW COMPLETE LOG WINDOW =-"_s}, 2},
        {u"ColorFrm"_s, {u"; -= COLORS WINDOW =-"_s}, 24},
        {u"AskFrm"_s, {u"; -= ASK FOR PRESET WINDOW =-"_s}, 4},
        {u"CustomMessages"_s,
         {u"; -= CUSTOM MESSAGES' SECTION =-"_s, u";"_s,
          u"; DO NOT CHANGE THE ORDER OF THE LINES!!!"_s},
         134},
    };
    int at = 11; // after the header
    for (const auto &g : groups) {
        SCOPED_TRACE(g.section.toStdString());
        ASSERT_LT(at, text.size());
        EXPECT_EQ(text[at++], QString());
        for (const QString &line : g.separator)
            EXPECT_EQ(text[at++], line);
        EXPECT_EQ(text[at++], QString());
        EXPECT_EQ(text[at++], u'[' + g.section + u']');
        int keys = 0;
        // A blank line ends the section but is not consumed, since the next group starts by
        // checking it. The last section ends with the list.
        for (; at < text.size() && !text[at].isEmpty(); ++at) {
            if (text[at].startsWith(u';'))
                continue;
            EXPECT_TRUE(text[at].contains(u" = "_s)) << text[at].toStdString();
            ++keys;
        }
        EXPECT_EQ(keys, g.keys);
    }
    EXPECT_EQ(at, text.size());
}

TEST(BuiltInText, HeaderAndExactLines)
{
    const QStringList &text = MessageList::builtInText();
    const QStringList header = {
        u"; ********************************"_s,
        u"; ** KESTRELMARCH LANGUAGE FILE **"_s,
        u"; ********************************"_s,
        QString(),
        u"; Important! In some messages parameters can be found, which can be of two types:"_s,
        u"; %s: text, %d: number"_s,
        u"; Do not remove the parameters, they must be included in the message, only their"_s,
        u"; order can be changed inside the message. If they are removed, the software may"_s,
        u"; malfunction! If you'd like to display the % character, you must double it (%%)."_s,
        u"; For examples see messages 130 and 131."_s,
        u"; Some message slots are reserved for future use."_s,
    };
    EXPECT_EQ(text.mid(0, 11), header);
    for (const QString &line : {
             u"Build = 428"_s,
             u"SaveBtn = Save && close"_s,
             u"CreateBtn = Remove \"send to\" shortcut"_s,
             u"; next line: for plural construction (after hour, minute, etc.)"_s,
             u"00011 = hour              "_s, // 14 blanks, lost on reading
             u"; OptionsFrm"_s,
             u"00130 = this track is CDDA with probability %d%%"_s,
         }) {
        EXPECT_TRUE(text.contains(line)) << line.toStdString();
    }
    // The order matters for this pair, as the comment speaks of the lines after it. indexOf gives
    // -1 for a missing line, which the ASSERT catches before plural + 1 is used.
    const qsizetype plural = text.indexOf(u"; next lines: not plural! (hour, minute, second)"_s);
    ASSERT_GT(plural, 0);
    EXPECT_EQ(text[plural + 1], u"00011 = hour              "_s);
}

TEST_F(LanguageFileTest, BuiltInTextRoundTrip)
{
    const QString path = file(LanguageFile::tempFileName());
    // Two lines are in the file beforehand: a write that appended would leave 325 line ends
    // instead of 323.
    writeBytes(path, "an older, longer file that the write must replace entirely\r\n"
                     "an older, longer file that the write must replace entirely\r\n");
    LanguageFile::writeBuiltInText(path);

    const QByteArray bytes = readBytes(path);
    // Equal counts of CRLF and LF mean that no line ends in a bare LF. The last line is terminated
    // too, so the split below yields 324 parts, the last one empty, and mid drops it.
    EXPECT_EQ(bytes.count("\r\n"), 323);
    EXPECT_EQ(bytes.count('\n'), 323);
    EXPECT_TRUE(bytes.endsWith("00133 = unknown error during analyzing\r\n"));
    EXPECT_EQ(QString::fromUtf8(bytes).split(u"\r\n"_s).mid(0, 323), MessageList::builtInText());

    const LanguageFile language(path);
    ASSERT_EQ(language.messages().size(), MessageList::Count);
    MessageList list;
    list.replace(language.messages());
    for (int n = 0; n < MessageList::Count; ++n)
        EXPECT_EQ(list.CustomMsg(n), MessageList::builtInMessages()[n]) << n;
    EXPECT_EQ(list.CustomMsg(11), u"hour"_s);
    EXPECT_EQ(language.windowTitle(u"OptionsFrm"_s), u"Options"_s);
    EXPECT_EQ(language.caption(u"OptionsFrm"_s, u"SetBtn"_s), u"Set"_s);
    EXPECT_EQ(language.caption(u"OptionsFrm"_s, u"SaveBtn"_s), u"Save && close"_s);
    EXPECT_EQ(language.caption(u"Language"_s, u"TranslatorEmail"_s),
              QString::fromUtf8(KM_AUTHOR_EMAIL));
    // The main window's section has no title key.
    EXPECT_EQ(language.windowTitle(u"MainFrm"_s), u"Kestrelmarch"_s);
}

TEST_F(LanguageFileTest, WriteFailureNamesTheFile)
{
    // A folder of that name: the file cannot be created, whoever runs the test.
    ASSERT_TRUE(QDir(dir.path()).mkdir(LanguageFile::tempFileName()));
    const QString path = file(LanguageFile::tempFileName());
    // An exception of another type passes this handler, and GoogleTest reports it as a failure.
    try {
        LanguageFile::writeBuiltInText(path);
        FAIL() << "no error";
    } catch (const LanguageFileError &e) {
        EXPECT_TRUE(e.message().contains(path)) << e.what();
    }
}

TEST_F(LanguageFileTest, TempFileGoesAfterItsApplicationWhateverHappens)
{
    // Keeps the path beyond the callback. The later checks reuse it, because each call writes the
    // same name in the same folder.
    QString applied;
    LanguageFile::applyBuiltInText(dir.path(), [&](const QString &path) {
        applied = path;
        EXPECT_EQ(LanguageFile(path).messages().size(), MessageList::Count);
    });
    EXPECT_EQ(applied, file(LanguageFile::tempFileName()));
    EXPECT_FALSE(QFile::exists(applied));

    // An application that fails: the file goes all the same, the error reaches the caller.
    EXPECT_THROW(LanguageFile::applyBuiltInText(
                     dir.path(), [](const QString &) { throw std::runtime_error("apply failed"); }),
                 std::runtime_error);
    EXPECT_FALSE(QFile::exists(applied));

    // A file that cannot be deleted (here a folder took its place): nothing is raised.
    EXPECT_NO_THROW(LanguageFile::applyBuiltInText(dir.path(), [](const QString &path) {
        // The file has to go first, as a folder cannot take the name of an existing file. The
        // inner folder keeps the outer one from being empty, so it could not be removed as an
        // empty directory either.
        QFile::remove(path);
        QDir().mkpath(path + u"/inside"_s);
    }));
    EXPECT_TRUE(QFileInfo(applied).isDir());
}

TEST_F(LanguageFileTest, NamesAndBlanksFollowTheProfileRules)
{
    const LanguageFile language(written("[optionsfrm]\r\n"
                                        "  optionsFRM   =   Einstellungen   \r\n"
                                        "setbtn=Setzen\r\n"
                                        "SetBtn=second of the same key\r\n"
                                        "EmptyBtn=\r\n"
                                        "NoEquals\r\n"
                                        "; SaveBtn=a comment\r\n"
                                        "Odd=a=b\r\n"));
    EXPECT_EQ(language.windowTitle(u"OptionsFrm"_s), u"Einstellungen"_s);
    // The first of two equal keys wins.
    EXPECT_EQ(language.caption(u"OPTIONSFRM"_s, u"SetBtn"_s), u"Setzen"_s);
    // An empty value and a line without an equals sign both count as present with empty text. That
    // differs from std::nullopt, which means that the key is not there at all.
    EXPECT_EQ(language.caption(u"OptionsFrm"_s, u"EmptyBtn"_s), QString());
    EXPECT_EQ(language.caption(u"OptionsFrm"_s, u"NoEquals"_s), QString());
    EXPECT_EQ(language.caption(u"OptionsFrm"_s, u"SaveBtn"_s), std::nullopt);
    EXPECT_EQ(language.caption(u"OptionsFrm"_s, u"Odd"_s), u"a=b"_s);
    EXPECT_EQ(language.caption(u"AboutFrm"_s, u"SetBtn"_s), std::nullopt);
}

// A byte such as E1 followed by a plain letter is not valid UTF-8, so the text has to be read as
// Windows-1252, where 80 is the euro sign. The message is split into two literals because a hex
// escape takes in all hex digits after it, here the "a" of "a va".
TEST_F(LanguageFileTest, WindowsCodePageFile)
{
    // "Beállítás", "Mégsem", "€ Ütés" and "Ça va" in Windows-1252: not valid UTF-8.
    const LanguageFile language(written("[OptionsFrm]\r\n"
                                        "OptionsFrm=Be\xE1ll\xEDt\xE1s\r\n"
                                        "CancelBtn=M\xE9gsem\r\n"
                                        "SetBtn=\x80 \xDCt\xE9s\r\n"
                                        "[CustomMessages]\r\n"
                                        "00000=\xC7"
                                        "a va\r\n"));
    EXPECT_EQ(language.windowTitle(u"OptionsFrm"_s), u"Beállítás"_s);
    EXPECT_EQ(language.caption(u"OptionsFrm"_s, u"CancelBtn"_s), u"Mégsem"_s);
    EXPECT_EQ(language.caption(u"OptionsFrm"_s, u"SetBtn"_s), u"€ Ütés"_s);
    EXPECT_EQ(language.messages(), QStringList{u"00000=Ça va"_s});
}

TEST_F(LanguageFileTest, BadFilesGiveTheDefaults)
{
    // A fixed pattern, so that a failure repeats. It begins 13, 252, 235, and because 7919 is odd,
    // each run of 256 steps passes through all byte values once, zero and line ends included.
    QByteArray binary;
    for (int i = 0; i < 4096; ++i)
        binary.append(char((i * 7919 + 13) % 256));
    const struct
    {
        const char *name;
        std::optional<QByteArray> bytes; // nothing: no file at all
    } cases[] = {
        {"missing", std::nullopt},
        {"empty", QByteArray()},
        {"binary", binary},
        {"no sections", "SetBtn=Set\r\nOptionsFrm=Options\r\n"},
        {"empty sections", "[OptionsFrm]\r\n[CustomMessages]\r\n; only a comment\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a file name of its own, so the missing file is really missing and no case
        // reads what an earlier one wrote.
        const QString path = file(QString::fromLatin1(c.name) + u".lng"_s);
        if (c.bytes)
            writeBytes(path, *c.bytes);
        const LanguageFile language(path);
        EXPECT_EQ(language.windowTitle(u"OptionsFrm"_s), u"Kestrelmarch"_s);
        EXPECT_EQ(language.caption(u"OptionsFrm"_s, u"SetBtn"_s), std::nullopt);
        EXPECT_TRUE(language.messages().isEmpty());
    }
}

TEST_F(LanguageFileTest, LongValuesDuplicatesAndShortMessageLists)
{
    const QByteArray longValue(5000, 'x');
    const LanguageFile language(written("[OptionsFrm]\r\nSetBtn=" + longValue +
                                        "\r\n"
                                        "[CustomMessages]\r\n"
                                        "00000=first\r\n"
                                        "00000=same key, next position\r\n"
                                        "00002=" +
                                        longValue + "\r\n"));
    EXPECT_EQ(language.caption(u"OptionsFrm"_s, u"SetBtn"_s)->size(), ProfileIni::MaxValueLength);

    MessageList list;
    // Messages go by position and not by number: the second line says 00000 again and still
    // becomes message 1. For captions, the first of equal keys hides the others.
    list.replace(language.messages());
    EXPECT_EQ(list.CustomMsg(0), u"first"_s);
    EXPECT_EQ(list.CustomMsg(1), u"same key, next position"_s);
    EXPECT_EQ(list.CustomMsg(2).size(), ProfileIni::MaxValueLength);
    // Three lines only: the rest comes from the built-in English text.
    EXPECT_EQ(list.CustomMsg(3), MessageList::builtInMessages()[3]);
    EXPECT_EQ(list.CustomMsg(133), u"unknown error during analyzing"_s);
}

TEST_F(LanguageFileTest, ExportReplacesInPlaceAndKeepsTheRest)
{
    const QString path = file(LanguageFile::captionsFileName());
    LanguageFile::exportCaptions(path,
                                 {{u"MainFrm"_s,
                                   u"Kestrelmarch 2.0"_s,
                                   {{u"StartBtn"_s, u"START"_s}, {u"ClearBtn"_s, u"Clear"_s}}},
                                  {u"OptionsFrm"_s, u"Options"_s, {{u"SetBtn"_s, u"Set"_s}}}});
    // This export meets a file that already has both sections. StartBtn is overwritten where it
    // stands, while ClearBtn and SetBtn, which are not passed again, survive.
    LanguageFile::exportCaptions(path, {{u"MainFrm"_s,
                                         u"Kestrelmarch 2.0"_s,
                                         {{u"StartBtn"_s, u"ABORT"_s},
                                          {u"EmptyLabel"_s, QString()},
                                          {u"StatusLabel"_s, u"two\nlines"_s}}},
                                        {u"OptionsFrm"_s, QString(), {}}});

    // EmptyLabel and StatusLabel are absent: a caption without text or with a line break is not
    // written, and a break would end the value in this one-line format. A title is written even
    // when empty, so "Options" gives way to nothing.
    EXPECT_EQ(readBytes(path), QByteArray("[MainFrm]\r\n"
                                          "MainFrm=Kestrelmarch 2.0\r\n"
                                          "StartBtn=ABORT\r\n"
                                          "ClearBtn=Clear\r\n"
                                          "\r\n"
                                          "[OptionsFrm]\r\n"
                                          "OptionsFrm=\r\n"
                                          "SetBtn=Set\r\n"));
}
