// The log viewer: results.log loaded at every new showing, an empty log, a missing one
// (message 126), one that cannot be read, and a showing of a visible viewer.
#include "LogShowUnit.h"

#include "JanColorButton.h"
#include "MessageList.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// attach takes the address of messages, so frm is declared after it: members are destroyed in
// reverse order, and the viewer goes before the list it points to.
class LogShowFrmTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    MessageList messages;
    TLogShowFrm frm;
    QStringList errors;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        frm.attach(dir.path(), &messages);
        // Read failures reach the viewer's caller through this callback; collecting them lets a
        // test check how many there were as well as their text.
        frm.showError = [this](const QString &text) { errors << text; };
    }

    void writeLog(const QByteArray &bytes)
    {
        // WriteOnly truncates, so a second call replaces the log. The destructor of f closes it,
        // which puts the bytes on disk before the viewer reads them.
        QFile f(dir.filePath(u"results.log"_s));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QString memo() const { return frm.Memo1->toPlainText(); }
    void reshow()
    {
        // Showing a visible widget is no new showing in Qt, so it has to be hidden first for the
        // log to be loaded again.
        frm.hide();
        frm.show();
    }
};

} // namespace

TEST_F(LogShowFrmTest, TheWindowAsDesigned)
{
    EXPECT_EQ(frm.objectName(), u"LogShowFrm"_s);
    EXPECT_EQ(frm.windowTitle(), u"Main log file"_s);
    EXPECT_EQ(frm.CloseBtn->text(), u"Close"_s);
    EXPECT_EQ(frm.Memo1->objectName(), u"Memo1"_s);
    EXPECT_EQ(frm.Memo1->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_FALSE(frm.Memo1->isReadOnly());
    EXPECT_EQ(frm.logPath(), dir.filePath(u"results.log"_s));
}

TEST_F(LogShowFrmTest, TheLogIsShownLineByLine)
{
    writeLog("KESTRELMARCH v2.0\r\n\r\nChecking: a.flac\r\nlast line");
    frm.show();
    // Each CR LF pair becomes one line end, the blank line stays, and the last line gains the line
    // end it lacks in the file.
    EXPECT_EQ(memo(), u"KESTRELMARCH v2.0\n\nChecking: a.flac\nlast line\n"_s);
    EXPECT_TRUE(errors.isEmpty());
    // In the fixed-pitch font at 8 pt, the text's own font as well as the memo's.
    for (const QFont &f : {frm.Memo1->font(), frm.Memo1->document()->defaultFont()}) {
        EXPECT_EQ(f.styleHint(), QFont::TypeWriter);
        // value(0) gives an empty string for an empty list, so a font without families fails the
        // check instead of crashing the test.
        EXPECT_EQ(f.families().value(0), u"Courier New"_s);
        EXPECT_EQ(f.pointSize(), 8);
    }
}

TEST_F(LogShowFrmTest, AnEmptyLogLeavesTheMemoEmpty)
{
    writeLog({});
    // Text put in beforehand shows that loading clears the memo even when the log has nothing to
    // add.
    frm.Memo1->setPlainText(u"typed"_s);
    frm.show();
    EXPECT_EQ(memo(), QString());
}

TEST_F(LogShowFrmTest, AMissingLogIsSaidInOneLine)
{
    frm.show();
    EXPECT_EQ(memo(), u"-== CANNOT FIND THE LOG FILE ==-\n"_s);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(LogShowFrmTest, AVisibleViewerKeepsItsTextUntilShownAnew)
{
    writeLog("first run\r\n");
    frm.show();
    ASSERT_EQ(memo(), u"first run\n"_s);
    QFile::remove(frm.logPath()); // "Empty log file" in the options dialog
    frm.show();                   // a second "Show complete log"
    EXPECT_EQ(memo(), u"first run\n"_s);
    reshow();
    EXPECT_EQ(memo(), u"-== CANNOT FIND THE LOG FILE ==-\n"_s);
    writeLog("second run\r\n");
    reshow();
    EXPECT_EQ(memo(), u"second run\n"_s);
}

TEST_F(LogShowFrmTest, ALogThatCannotBeReadIsAnErrorAndTheMemoStaysEmpty)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"results.log"_s)); // exists, but no file to read
    frm.Memo1->setPlainText(u"old"_s);
    frm.show();
    EXPECT_TRUE(frm.isVisible());
    EXPECT_EQ(memo(), QString());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().contains(u"results.log"_s)) << errors.front().toStdString();
}

TEST_F(LogShowFrmTest, OnlyTheLastPartOfAHugeLogIsShownFromAWholeLine)
{
    // Numbered lines of 16 bytes, "0000000 -=- ok\r\n", a little over the shown part.
    const qint64 count = TLogShowFrm::ShownBytes / 16 + 1000;
    QByteArray log;
    log.reserve(count * 16 + 8);
    log += "partial"; // so that the cut falls inside a line
    for (qint64 i = 0; i < count; ++i)
        log += QByteArray::number(i).rightJustified(7, '0') + " -=- ok\r\n";
    writeLog(log);
    frm.show();
    const QString text = memo();
    const QStringList lines = text.split(u'\n');
    ASSERT_GT(lines.size(), 3);
    EXPECT_EQ(lines[0], u"-== The start of the log is not shown: only its last 16 MiB ==-"_s);
    EXPECT_TRUE(lines[1].endsWith(u" -=- ok"_s) && lines[1].size() == 14) << lines[1].toStdString();
    // The shown part begins 1000 lines in, at byte 7 + 16 * 1000, and the line met there is
    // dropped up to its end. The first line shown is thus number 1001.
    EXPECT_EQ(lines[1], u"%1 -=- ok"_s.arg(count - TLogShowFrm::ShownBytes / 16 + 1, 7, 10, QChar(u'0')));
    // The text ends with a line end, so split leaves an empty last element and the last log line
    // is the one before it.
    EXPECT_EQ(lines[lines.size() - 2], u"%1 -=- ok"_s.arg(count - 1, 7, 10, QChar(u'0')));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(LogShowFrmTest, ALogThatIsNoRegularFileIsRefusedWithoutWaiting)
{
    const QString log = dir.filePath(u"results.log"_s);
    // Opening a pipe for reading normally blocks until a writer comes, so a viewer that simply
    // opened it would hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(log).constData(), 0600), 0);
    frm.show();
    ASSERT_TRUE(QFile::remove(log));
    // The link leads to a device that never ends; the kind of file has to be judged behind the
    // link, not by the link itself.
    ASSERT_TRUE(QFile::link(u"/dev/zero"_s, log));
    reshow();
    EXPECT_EQ(memo(), QString());
    // Two showings, the pipe and then the device, give the same message once each.
    EXPECT_EQ(errors, QStringList(2, u"Cannot read \"%1\": it is not a regular file"_s.arg(log)));
}

TEST_F(LogShowFrmTest, CloseHides)
{
    frm.show();
    frm.CloseBtn->click();
    EXPECT_FALSE(frm.isVisible());
}
