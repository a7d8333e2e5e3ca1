/*
 * Both checksum functions stream through MaskedElfHash: a mask of 0 leaves the bytes unchanged for
 * the plain hash, and a log's summary is masked without a copy.
 */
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
    MaskedElfHash hash(0);
    hash.add(bytes.constData(), bytes.size());
    return hash.value();
}

QByteArray logChecksum(const QByteArray &summary, quint8 mask)
{
    MaskedElfHash hash(mask);
    hash.add(summary.constData(), summary.size());
    return QByteArray::number(hash.value());
}
