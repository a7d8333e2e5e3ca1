#include "ElfHash.h"

QByteArray MaskSummary(const QByteArray &text, quint8 mask)
{
    QByteArray masked(text);
    for (char &c : masked)
        c = char(quint8(c) ^ mask);
    return masked;
}

quint32 ElfHash(const QByteArray &bytes)
{
    quint32 h = 0;
    for (const char c : bytes) {
        h = (h << 4) + quint8(c);
        const quint32 g = h & 0xF0000000u;
        if (g != 0)
            h ^= g >> 24;
        h &= ~g;
    }
    return h;
}

QByteArray logChecksum(const QByteArray &summary, quint8 mask)
{
    return QByteArray::number(ElfHash(MaskSummary(summary, mask)));
}
