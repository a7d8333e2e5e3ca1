#pragma once
// A test-only Shorten encoder (Debian has no Shorten encoder; ffmpeg decodes the format).
// Version 2 stream: magic "ajkg", the WAV header stored verbatim, then per block and channel
// a first-order difference (FN_DIFF1) with Rice-coded residuals, and FN_QUIT. Enough to make
// real .shn fixtures of 16-bit PCM.

#include <QByteArray>
#include <QList>

namespace testsupport {

class ShortenBits
{
public:
    QByteArray bytes;
    void bit(int b)
    {
        m_acc = quint8(m_acc << 1 | (b & 1));
        if (++m_n == 8) {
            bytes.append(char(m_acc));
            m_acc = 0;
            m_n = 0;
        }
    }
    void bits(quint32 v, int n)
    {
        for (int i = n - 1; i >= 0; --i)
            bit(int(v >> i) & 1);
    }
    // Rice code: (v >> k) zeros, a one, the k low bits.
    void uvar(quint32 v, int k)
    {
        for (quint32 i = v >> k; i > 0; --i)
            bit(0);
        bit(1);
        bits(v, k);
    }
    void svar(qint32 v, int k) { uvar(v >= 0 ? quint32(v) << 1 : (quint32(~v) << 1) | 1, k + 1); }
    void ulong(quint32 v)
    {
        int n = 0;
        while (n < 32 && (v >> n) != 0)
            ++n;
        uvar(quint32(n), 2);
        uvar(v, n);
    }
    void pad()
    {
        while (m_n != 0)
            bit(0);
    }

private:
    quint8 m_acc = 0;
    int m_n = 0;
};

// wavHeader: the WAV file's bytes up to the start of its sample data; samples: interleaved.
inline QByteArray encodeShorten(const QByteArray &wavHeader, const QList<qint16> &samples,
                                int channels)
{
    enum { FnDiff1 = 1, FnQuit = 4, FnBlocksize = 5, FnVerbatim = 9 };
    const int blockSize = 256;
    ShortenBits out;
    out.bytes = "ajkg";
    out.bits(2, 8);     // version
    out.ulong(5);       // TYPE_S16LH
    out.ulong(quint32(channels));
    out.ulong(blockSize);
    out.ulong(0);       // no LPC
    out.ulong(4);       // means over 4 blocks
    out.ulong(0);       // nothing to skip
    out.uvar(FnVerbatim, 2);
    out.uvar(quint32(wavHeader.size()), 5);
    for (char c : wavHeader)
        out.uvar(quint8(c), 8);

    QList<qint32> last(channels, 0);
    const qsizetype frames = samples.size() / channels;
    int currentBlock = blockSize;
    for (qsizetype start = 0; start < frames; start += blockSize) {
        const int n = int(qMin<qsizetype>(blockSize, frames - start));
        if (n != currentBlock) {
            out.uvar(FnBlocksize, 2);
            out.ulong(quint32(n));
            currentBlock = n;
        }
        for (int ch = 0; ch < channels; ++ch) {
            QList<qint32> res(n);
            qint64 sum = 0;
            qint32 prev = last[ch];
            for (int i = 0; i < n; ++i) {
                const qint32 s = samples[(start + i) * channels + ch];
                res[i] = s - prev;
                prev = s;
                sum += qAbs(res[i]);
            }
            last[ch] = prev;
            int k = 0;
            while (k < 15 && (qint64(1) << (k + 1)) < sum / n + 1)
                ++k;
            out.uvar(FnDiff1, 2);
            out.uvar(quint32(k), 3);
            for (qint32 r : res)
                out.svar(r, k);
        }
    }
    out.uvar(FnQuit, 2);
    out.pad();
    return out.bytes;
}

} // namespace testsupport
