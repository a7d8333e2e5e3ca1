#include "LocalPath.h"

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
