/*
 * Checks the built-in English texts and the lookups and formatting that rest on them. The texts
 * are checked first as raw language-file lines, then as the parsed list, and then through lists
 * whose content a test replaces with "key=value" lines. A replaced list overrides English position
 * by position, and a translated template counts only if its placeholders agree with the English
 * one. Tests that replace texts do so on a local MessageList, so nothing carries over between
 * them.
 */
#include "MessageList.h"

#include <km/BuildConfig.h>

#include <gtest/gtest.h>

namespace {

// A [CustomMessages] section as a language file gives it: "key=value" lines in file order.
QStringList numberedLines(const QStringList &values)
{
    QStringList lines;
    // Keys are padded to five digits, so index 7 gives "00007=...". The value goes in with the
    // last arg() call, so a "%1" inside it would stay as it is.
    for (int i = 0; i < values.size(); ++i)
        lines.append(QStringLiteral("%1=%2").arg(i, 5, 10, QLatin1Char('0')).arg(values[i]));
    return lines;
}

} // namespace

TEST(BuiltInText, HasTheLanguageFileShape)
{
    const QStringList &text = MessageList::builtInText();
    // Fatal on purpose: the fixed indexes below need a list of this length.
    ASSERT_EQ(text.size(), 323);
    EXPECT_EQ(text[0], QStringLiteral("; ********************************"));
    EXPECT_EQ(text[1], QStringLiteral("; ** KESTRELMARCH LANGUAGE FILE **"));
    EXPECT_TRUE(text[3].isEmpty());
    EXPECT_TRUE(text.contains(QStringLiteral("; -= MAIN WINDOW  =-")));
    EXPECT_TRUE(text.contains(QStringLiteral("00011 = hour              ")));
    EXPECT_EQ(text.last(), QStringLiteral("00133 = unknown error during analyzing"));
    // value(0) gives an empty string when no line matches, so a missing entry fails the comparison
    // instead of reading out of range.
    EXPECT_EQ(text.filter(QStringLiteral("TranslatorEmail = ")).value(0),
              QString::fromUtf8("TranslatorEmail = " KM_AUTHOR_EMAIL));
}

TEST(MessageList, BuiltInMessagesByPosition)
{
    const QStringList &msgs = MessageList::builtInMessages();
    ASSERT_EQ(msgs.size(), MessageList::Count);
    EXPECT_EQ(msgs[0], QStringLiteral("Tempfile successfully deleted."));
    EXPECT_EQ(msgs[11], QStringLiteral("hour")); // stored with trailing blanks; reading drops them
    EXPECT_EQ(msgs[88], QStringLiteral("Remove \"send to\" shortcut"));
    EXPECT_EQ(msgs[89], QStringLiteral("Create \"send to\" shortcut"));
    // Two positions share one text, so a text alone does not identify its position.
    EXPECT_EQ(msgs[87], msgs[125]);
    EXPECT_EQ(msgs[133], QStringLiteral("unknown error during analyzing"));
}

TEST(MessageList, LookupIsByPositionNotKey)
{
    MessageList list;
    // The first two lines swapped: position 0 now holds what the key "00001" names.
    list.replace({QStringLiteral("00001=second"), QStringLiteral("00000=first"),
                  QStringLiteral("00002="), QStringLiteral("00003=a=b=c")});
    EXPECT_EQ(list.CustomMsg(0), QStringLiteral("second"));
    EXPECT_EQ(list.CustomMsg(1), QStringLiteral("first"));
    EXPECT_EQ(list.CustomMsg(2), QString()); // an empty value keeps its position
    // Only the first "=" separates key from value.
    EXPECT_EQ(list.CustomMsg(3), QStringLiteral("a=b=c"));
}

TEST(MessageList, PositionsBeyondTheListFallBackToEnglish)
{
    MessageList list;
    EXPECT_EQ(list.CustomMsg(0), QStringLiteral("Tempfile successfully deleted."));
    list.replace(numberedLines({QStringLiteral("Fichier temporaire supprime.")}));
    EXPECT_EQ(list.CustomMsg(0), QStringLiteral("Fichier temporaire supprime."));
    // The replaced list has one line, so 133 comes from the English list. 134 is past the end of
    // that list too and gives an empty string, as does a negative position.
    EXPECT_EQ(list.CustomMsg(133), QStringLiteral("unknown error during analyzing"));
    EXPECT_EQ(list.CustomMsg(134), QString());
    EXPECT_EQ(list.CustomMsg(-1), QString());
}

TEST(MessageList, FormatsTemplates)
{
    MessageList list;
    EXPECT_EQ(list.Format(130, {97}), QStringLiteral("this track is CDDA with probability 97%"));
    EXPECT_EQ(list.Format(38, {5, QStringLiteral("HL-DT-ST")}),
              QStringLiteral("Currently processing: track 5 in drive HL-DT-ST"));

    QStringList values = MessageList::builtInMessages();
    values[38] = QStringLiteral("Laufwerk %s, Spur %d"); // kinds swapped: not trusted
    values[130] = QStringLiteral("CDDA zu %d%% sicher");
    list.replace(numberedLines(values));
    // One %d in both languages, so the translation is used. Message 38 takes a number and then a
    // string; the translation has them the other way round, so the whole English template is used.
    EXPECT_EQ(list.Format(130, {97}), QStringLiteral("CDDA zu 97% sicher"));
    EXPECT_EQ(list.Format(38, {5, QStringLiteral("X")}),
              QStringLiteral("Currently processing: track 5 in drive X"));
}

struct FormatCase
{
    const char *tmpl;
    // Decides which placeholders are valid, by kind, order and number; it is formatted in place of
    // tmpl when the two disagree.
    const char *trusted;
    QList<MessageArg> args;
    const char *expected;
};

TEST(FormatMessage, TableOfTemplates)
{
    const FormatCase cases[] = {
        {"%d files left", "%d files left", {3}, "3 files left"},
        {"noch %d Dateien", "%d files left", {3}, "noch 3 Dateien"},
        {"%s files left", "%d files left", {3}, "3 files left"},          // kind mismatch
        {"%d of %d files", "%d files left", {3}, "3 files left"},         // extra placeholder
        {"files left", "%d files left", {3}, "3 files left"},             // missing placeholder
        {"100%% sure", "100%% sure", {}, "100% sure"},
        {"%d%s%d", "%d%s%d", {1}, "1"},                                   // args run out
        {"%d", "%d", {1, 2, QStringLiteral("x")}, "1"},                   // extra args ignored
        {"50% off, %x %", "50% off, %x %", {}, "50% off, %x %"},          // other "%" kept
        {"%s", "%s", {QStringLiteral("%d %s %%")}, "%d %s %%"},          // args not re-read
    };
    for (const FormatCase &c : cases) {
        // The template is printed on failure because the loop gives every row the same source
        // line.
        EXPECT_EQ(FormatMessage(QString::fromUtf8(c.tmpl), QString::fromUtf8(c.trusted), c.args),
                  QString::fromUtf8(c.expected))
            << c.tmpl;
    }
}
