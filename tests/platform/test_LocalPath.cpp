#include "ConsoleProcess.h"
#include "LocalFile.h"
#include "LocalPath.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

// Every byte string comes back unchanged; a valid UTF-8 name is text that Qt's own file
// classes turn back into the same bytes; each byte that is not UTF-8 shows as one
// replacement character.
TEST(LocalPath, NamesRoundTripByteForByte)
{
    struct Case
    {
        QByteArray bytes;
        bool utf8;
        int replaced;
    };
    const Case cases[] = {
        {"plain-name.flac", true, 0},
        {"M\xc3\xbcller \xe2\x80\x93 \xf0\x9f\x8e\xb5.wav", true, 0}, // 2-, 3- and 4-byte forms
        {"\xef\xbb\xbf" "bom.ape", true, 0},                          // a leading BOM is a name
        {"caf\xe9.flac", false, 1},                                    // Latin-1
        {"\xc0\xaf", false, 2},                                        // overlong "/"
        {"\xed\xa0\x80x", false, 3},                                   // an encoded surrogate
        {"cut\xe2\x82", false, 2},                                     // sequence cut short
        {"\xf4\x90\x80\x80", false, 4},                                // beyond U+10FFFF
        {"\xff\xfe\x80", false, 3},
    };
    for (const Case &c : cases) {
        const QString text = LocalPath::decode(c.bytes);
        EXPECT_EQ(LocalPath::encode(text), c.bytes) << c.bytes.toHex().constData();
        EXPECT_EQ(LocalPath::hasRawBytes(text), !c.utf8) << c.bytes.toHex().constData();
        if (c.utf8) {
            EXPECT_EQ(QFile::encodeName(text), c.bytes) << c.bytes.toHex().constData();
        }
        const QString shown = LocalPath::display(text);
        EXPECT_EQ(shown.count(QChar::ReplacementCharacter), c.replaced) << c.bytes.toHex().constData();
        EXPECT_FALSE(LocalPath::hasRawBytes(shown));
    }
}

#include "RawTempDir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A dialog hands back "caf\uFFFD/x\uFFFD.wav" for a folder and a file that are not UTF-8;
// the real names are found again, unless two names show alike.
TEST(LocalPath, ShownNamesLeadBackToTheRealFile)
{
    RawTempDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QByteArray root = tmp.path().toUtf8();
    ASSERT_EQ(::mkdir((root + "/caf\xe9").constData(), 0755), 0);
    for (const char *name : {"/caf\xe9/x\xff.wav", "/caf\xe9/y\xe8.wav", "/caf\xe9/y\xe9.wav", "/caf\xe9/z.wav"})
        ::close(::open((root + name).constData(), O_WRONLY | O_CREAT, 0644));
    const QString base = tmp.path();
    const QString x = base + QStringLiteral("/caf\uFFFD/x\uFFFD.wav");
    EXPECT_EQ(LocalPath::encode(LocalPath::fromShown(x)), root + "/caf\xe9/x\xff.wav");
    const QString y = base + QStringLiteral("/caf\uFFFD/y\uFFFD.wav"); // two candidates
    EXPECT_EQ(LocalPath::fromShown(y), y);
    const QString z = base + QStringLiteral("/caf\uFFFD/z.wav");
    EXPECT_EQ(LocalPath::encode(LocalPath::fromShown(z)), root + "/caf\xe9/z.wav");
    const QString plain = base + QStringLiteral("/none\uFFFD.wav");
    EXPECT_EQ(LocalPath::fromShown(plain), plain);
}

TEST(LocalPath, TheProgramFolderComesFromTheBytesOfItsPath)
{
    RawTempDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QByteArray base = QFile::encodeName(tmp.path());
    const QByteArray bad = base + "/bad\xff" "dir/";
    ASSERT_EQ(::mkdir(bad.constData(), 0700), 0);
    EXPECT_EQ(LocalPath::encode(LocalPath::folderOfProgram(bad + "app")), bad);
    EXPECT_EQ(LocalPath::folderOfProgram("/usr/bin/env"), QStringLiteral("/usr/bin/"));
    for (const QByteArray &none : {QByteArray("env"), QByteArray(), base + "/gone/app",
                                   base + "/bad\xfe" "dir/app"})
        EXPECT_EQ(LocalPath::folderOfProgram(none), QString()) << none.toStdString();
    EXPECT_EQ(LocalPath::programFolder(), QCoreApplication::applicationDirPath() + u'/');
    EXPECT_EQ(LocalPath::programFile(), QCoreApplication::applicationFilePath());

    // A copy of a probe in the folder whose name is not UTF-8 finds that folder, not "/".
    QFile probe(QStringLiteral(KM_FOLDER_PROBE));
    ASSERT_TRUE(probe.open(QIODevice::ReadOnly));
    const QString copy = LocalPath::decode(bad + "folder_probe");
    ASSERT_EQ(LocalFile::writeInPlace(copy, probe.readAll()), QString());
    ASSERT_EQ(::chmod(LocalPath::encode(copy).constData(), 0700), 0);
    const std::shared_ptr<ConsoleProcess> run = ConsoleProcess::start(copy, {});
    QByteArray printed;
    char buffer[4096];
    for (qint64 n; (n = run->read(buffer, sizeof buffer)) > 0;)
        printed.append(buffer, n);
    ASSERT_TRUE(run->waitForExit(10000));
    EXPECT_EQ(run->exitCode(), 0u);
    EXPECT_EQ(printed, bad);
}
