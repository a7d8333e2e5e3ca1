#pragma once
// The per-folder log's checksum: the folder's summary text, masked with one fixed byte,
// then hashed with the ELF hash (the PJW hash of ELF symbol tables). It shows that a log
// was changed by accident or by a casual edit; it is not a signature.

#include <km/BuildConfig.h>

#include <QByteArray>
#include <QtGlobal>

// The build's tamper-evidence byte. Logs written with one value verify only with it.
inline constexpr quint8 LogMask = quint8(KM_LOG_MASK);

// Every byte of text combined by exclusive or with mask; zero bytes may result and count.
QByteArray MaskSummary(const QByteArray &text, quint8 mask = LogMask);

// The ELF hash of the bytes, read as unsigned: 0 to 268435455.
quint32 ElfHash(const QByteArray &bytes);

// ElfHash(MaskSummary(...)) over text given piece by piece, without holding it whole.
class MaskedElfHash
{
public:
    explicit MaskedElfHash(quint8 mask = LogMask) : m_mask(mask) {}
    void add(const char *bytes, qsizetype size)
    {
        quint32 h = m_hash;
        for (qsizetype i = 0; i < size; ++i) {
            h = (h << 4) + (quint8(bytes[i]) ^ m_mask);
            const quint32 g = h & 0xF0000000u;
            h ^= g >> 24;
            h &= ~g;
        }
        m_hash = h;
    }
    void add(char c) { add(&c, 1); }
    quint32 value() const { return m_hash; }

private:
    quint32 m_hash = 0;
    quint8 m_mask;
};

// The checksum line of a summary: ElfHash(MaskSummary(summary)) in decimal.
QByteArray logChecksum(const QByteArray &summary, quint8 mask = LogMask);
