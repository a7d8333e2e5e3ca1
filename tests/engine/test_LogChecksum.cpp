#include "ElfHash.h"

#include <gtest/gtest.h>

TEST(LogChecksum, ElfHashKnownValues)
{
    struct Case { QByteArray bytes; quint32 hash; };
    const Case cases[] = {
        {QByteArray(), 0},
        {"abc", 26499},
        // A zero byte still shifts the hash: summaries may hold zeros after masking.
        {QByteArray("a\0", 2), 1552},
        {QByteArray("\0a", 2), 97},
        // Long enough for the top nibble to fold back in.
        {"The quick brown fox jumps over the lazy dog", 69733463},
        // Bytes above 127 are read as unsigned.
        {"\xff", 255},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ElfHash(c.bytes), c.hash) << c.bytes.toHex().constData();
}

TEST(LogChecksum, HashStaysBelowTwoToThe28)
{
    QByteArray bytes;
    for (int i = 0; i < 5000; ++i)
        bytes.append(char(0xF0 | (i & 0x0F)));
    EXPECT_LE(ElfHash(bytes), 268435455u);
}

TEST(LogChecksum, MaskChangesEveryByteAndKeepsZeros)
{
    EXPECT_EQ(LogMask, 0x4B);
    const QByteArray masked = MaskSummary("abcK");
    ASSERT_EQ(masked.size(), 4);
    EXPECT_EQ(masked, QByteArray("\x2a\x29\x28\x00", 4));
    EXPECT_EQ(MaskSummary(masked), QByteArray("abcK"));
    EXPECT_EQ(logChecksum("abc"), QByteArray("11448"));
    EXPECT_EQ(logChecksum("abc", 0), QByteArray("26499"));
}
