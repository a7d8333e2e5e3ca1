/*
 * Checks how a log file on disk is judged: valid, invalid, not a log at all, or impossible to
 * open. Most tests build a log in memory, alter it in one respect, write it to a temporary folder
 * through the fixture and compare the verdict. Others check how a result line is turned back into
 * the summary line that the checksum covers, and which text reports a verdict. The verdict for a
 * damaged file depends on its first line: once that is recognised, later damage makes the log
 * invalid instead of no log.
 */
#include "LogTestSupport.h"
#include "LogVerify.h"
#include "MessageList.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace logtest;

namespace {


class LogVerifyTest : public ::testing::Test
{
protected:
    // Returns the path so that the call can stand inside verifyLogFile(). Calls that leave out the
    // name share x.log, so each one replaces the file before it.
    QString write(const QByteArray &bytes, const QString &name = QStringLiteral("x.log"))
    {
        const QString path = dir.filePath(name);
        writeAll(path, bytes);
        return path;
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(LogVerifyTest, ContentsTable)
{
    struct Case { const char *what; QByteArray bytes; LogCheck expected; };
    const QByteArray golden = threeResultLog();
    // The checksum is compared as text after trimming: blanks, a tab or a control character around
    // it do no harm, but a leading zero does, though the number is the same. The binary case gives
    // its length because its first byte is zero. In the last case the name ends at the last
    // separator, not the first, and the summary is (95 + (100 - 12)) / 2 = 91.50.
    const Case cases[] = {
        {"as written", golden, LogCheck::Valid},
        {"line feeds only", replaced(golden, "\r\n", "\n"), LogCheck::Valid},
        {"no line end after the checksum", golden.chopped(2), LogCheck::Valid},
        {"empty lines after the checksum", golden + "\r\n\r\n", LogCheck::Valid},
        {"blanks and a tab around the checksum", threeResultLog(" \t249159198  "), LogCheck::Valid},
        {"trailing control character", threeResultLog("249159198\x01"), LogCheck::Valid},
        {"leading zero", threeResultLog("0249159198"), LogCheck::Invalid},
        {"changed percentage", replaced(golden, "(97%)", "(98%)"), LogCheck::Invalid},
        {"changed name", replaced(golden, "02 Song", "02 Sonk"), LogCheck::Invalid},
        {"changed checksum", threeResultLog("249159199"), LogCheck::Invalid},
        {"written with another mask", threeResultLog("212297833"), LogCheck::Invalid},
        {"no checksum line", golden.left(golden.lastIndexOf("249159198")), LogCheck::Invalid},
        {"bare CR inside a result line", replaced(golden, "01 Intro", "01 In\rtro"), LogCheck::Invalid},
        {"cut short by an abort",
         golden.left(golden.indexOf("002 ")) + "\rProcess aborted by user!\r\n", LogCheck::Invalid},
        {"product word in lower case", replaced(golden, "KESTRELMARCH", "kestrelmarch"), LogCheck::NotALog},
        {"empty file", QByteArray(), LogCheck::NotALog},
        {"binary", QByteArray("\x00\x01\xff\xfe\r\n\x00", 7), LogCheck::NotALog},
        // Names are compared as bytes: non-UTF-8 bytes and a name holding the separator.
        {"odd names",
         englishHeaderBytes() + "\r\nPath: .../x\r\n\r\n"
                                "1 -=- A -=- B.flac -=- CDDA (95%)\r\n"
                                "2 -=- \xff\xfe name.flac -=- MPEG (12%)\r\n"
                                "\r\nSummary 91.50% CDDA\r\n\r\n147792062\r\n",
         LogCheck::Valid},
    };
    for (const Case &c : cases)
        EXPECT_EQ(verifyLogFile(write(c.bytes)), c.expected) << c.what;
}

TEST_F(LogVerifyTest, AnotherMaskVerifiesOnlyWithThatMask)
{
    // This path has to be verified before the next write(), which puts the default log into the
    // same x.log. The two checks together show that the mask alone decides which checksum matches.
    const QString path = write(threeResultLog("212297833"));
    EXPECT_EQ(verifyLogFile(path, 0x4C), LogCheck::Valid);
    EXPECT_EQ(verifyLogFile(write(threeResultLog()), 0x4C), LogCheck::Invalid);
}

TEST_F(LogVerifyTest, SummaryLinesAreRebuiltFromResultLines)
{
    // The number in front is dropped, with or without padding, and the rest becomes
    // name|verdict|percentage. An ERROR line has no percentage and gets -1%. Brackets inside a
    // name, as in "a (live).flac", are not taken for the percentage.
    EXPECT_EQ(summaryLineOf("001 -=- 01 Intro.flac -=- CDDA (97%)"), QByteArray("01 Intro.flac|CDDA|97%"));
    EXPECT_EQ(summaryLineOf("3 -=- x.flac -=- ERROR"), QByteArray("x.flac|ERROR|-1%"));
    EXPECT_EQ(summaryLineOf("1 -=- track5 -=- MPEG (-1%)"), QByteArray("track5|MPEG|-1%"));
    EXPECT_EQ(summaryLineOf("1 -=- a (live).flac -=- CDDA (90%)"), QByteArray("a (live).flac|CDDA|90%"));
}

TEST_F(LogVerifyTest, FilesThatCannotBeOpened)
{
    const QString folder = dir.filePath(QStringLiteral("folder.log"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Opening a FIFO for reading normally blocks until a writer appears, so a verifier that simply
    // opened it would hang the test here.
    const QString fifo = dir.filePath(QStringLiteral("fifo.log"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString dangling = dir.filePath(QStringLiteral("dangling.log"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone")), dangling));

    EXPECT_EQ(verifyLogFile(dir.filePath(QStringLiteral("missing.log"))), LogCheck::CannotOpen);
    EXPECT_EQ(verifyLogFile(folder), LogCheck::CannotOpen);
    EXPECT_EQ(verifyLogFile(fifo), LogCheck::CannotOpen); // and does not wait for a writer
    EXPECT_EQ(verifyLogFile(dangling), LogCheck::CannotOpen);
    // Never reaches an end, so it has to be refused for what it is and not after reading.
    EXPECT_EQ(verifyLogFile(QStringLiteral("/dev/zero")), LogCheck::CannotOpen);

    const QString locked = write(threeResultLog(), QStringLiteral("locked.log"));
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::Permissions()));
    // Without root rights the missing permissions are enough, and the rest of the test is not
    // needed.
    if (::geteuid() != 0) {
        EXPECT_EQ(verifyLogFile(locked), LogCheck::CannotOpen);
        return;
    }
    // Root reads any file: the check runs in a child that has become another user.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                      | QFileDevice::ExeOwner | QFileDevice::ExeOther));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group is changed first, because after setuid() the process may no longer change it.
        // _exit() skips destructors and exit handlers, so the child does not remove the temporary
        // folder that the parent still uses. A failed change of user gives 100 in place of a
        // verdict.
        const bool dropped = ::setgid(65534) == 0 && ::setuid(65534) == 0;
        ::_exit(dropped ? int(verifyLogFile(locked)) : 100);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit status to compare, so that is ruled out first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), int(LogCheck::CannotOpen));
}

TEST_F(LogVerifyTest, ReadingIsBounded)
{
    const QByteArray golden = threeResultLog();
    // The first number bounds the length of one line, the second the size of the whole file.
    const LogLimits small{80, 400};
    ASSERT_LT(golden.size(), 400);
    EXPECT_EQ(verifyLogFile(write(golden), LogMask, small), LogCheck::Valid);
    EXPECT_EQ(verifyLogFile(write(replaced(golden, "01 Intro", QByteArray(100, 'x'))), LogMask, small),
              LogCheck::Invalid);
    // Empty lines after the checksum are otherwise accepted, so here it is the size alone that
    // turns the log invalid.
    EXPECT_EQ(verifyLogFile(write(golden + QByteArray(400, '\n')), LogMask, small),
              LogCheck::Invalid);

    // A huge file with the right first line: the default limits stop it early.
    const QString huge = write("KESTRELMARCH\r\n", QStringLiteral("huge.log"));
    // truncate() extends the file to 200 MiB of zero bytes without writing them.
    ASSERT_EQ(::truncate(QFile::encodeName(huge).constData(), qint64(200) * 1024 * 1024), 0);
    EXPECT_EQ(verifyLogFile(huge), LogCheck::Invalid);

    // A first line that is no log's stays no log past either limit.
    EXPECT_EQ(verifyLogFile(write(QByteArray(100, 'x') + "\r\n" + golden), LogMask, small),
              LogCheck::NotALog);
    // One line of 300 bytes stays within the line limit of 1000 but passes the file limit of 200.
    EXPECT_EQ(verifyLogFile(write(QByteArray(300, 'x'), QStringLiteral("long.log")), LogMask,
                            {1000, 200}),
              LogCheck::NotALog);
    const QString hugeText = write("hello\r\n", QStringLiteral("huge.txt"));
    ASSERT_EQ(::truncate(QFile::encodeName(hugeText).constData(), qint64(200) * 1024 * 1024), 0);
    EXPECT_EQ(verifyLogFile(hugeText), LogCheck::NotALog);
    EXPECT_EQ(verifyLogFile(write(QByteArray(100 * 1024, 'x'), QStringLiteral("wide.log"))),
              LogCheck::NotALog);
}

TEST(LogVerifyReport, ThreeReportsInTheWindowAndOnTheCommandLine)
{
    const MessageList messages;
    const QString path = QStringLiteral("/m/Album/kestrelmarch.log");
    struct Case { LogCheck check; bool commandLine; QString text; };
    const Case cases[] = {
        {LogCheck::Valid, false, QStringLiteral("The log file seems to be valid: ")},
        {LogCheck::Valid, true, QStringLiteral("The log file seems to be valid: ")},
        {LogCheck::Invalid, false, QStringLiteral("The log file seems to be INVALID: ")},
        {LogCheck::Invalid, true, QStringLiteral("The log file seems to be INVALID: ")},
        {LogCheck::NotALog, false, QStringLiteral("Cannot open file: ")},
        {LogCheck::NotALog, true, QStringLiteral("The log file seems to be INVALID: ")},
        {LogCheck::CannotOpen, false, QStringLiteral("Cannot open file: ")},
        {LogCheck::CannotOpen, true, QStringLiteral("Cannot open file: ")},
    };
    // The two places differ for NotALog alone: the window says the file cannot be opened, the
    // command line calls the log INVALID.
    for (const Case &c : cases)
        EXPECT_EQ(verifyReport(c.check, c.commandLine, path, messages), c.text + path);
}
