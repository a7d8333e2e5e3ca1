#include "LogVerify.h"

#include "LocalPath.h"
#include "MessageList.h"
#include "UniqueFd.h"

#include <QByteArrayView>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int MsgCannotOpen = 84;
constexpr int MsgInvalid = 85;
constexpr int MsgValid = 86;

// Lines as a text file reader gives them: a line ends at LF or CR LF; a CR not followed by
// LF ends the line's text, and the rest of that physical line up to the next LF is
// skipped. Reads in large blocks and stops at the limits; hand-written because
// QIODevice::readLine neither bounds a whole file nor treats a bare CR so.
class LineReader
{
public:
    LineReader(int fd, LogLimits limits) : m_fd(fd), m_limits(limits) {}

    bool atEnd() { return !fill(); }
    bool tooLarge() const { return m_tooLarge; }

    // The next line's text, valid until the next call; empty at the end of the file. A line
    // over the limit is cut there and ends the reading.
    QByteArrayView next()
    {
        m_line.clear();
        bool skipping = false;
        bool spanning = false;
        while (fill()) {
            const char *begin = m_buffer.constData() + m_pos;
            const qsizetype left = m_buffer.size() - m_pos;
            const char *lf = static_cast<const char *>(std::memchr(begin, '\n', size_t(left)));
            const qsizetype chunk = lf ? lf - begin : left;
            m_pos += lf ? chunk + 1 : chunk;
            if (!skipping) {
                const char *cr = static_cast<const char *>(std::memchr(begin, '\r', size_t(chunk)));
                const qsizetype text = cr ? cr - begin : chunk;
                skipping = cr != nullptr;
                // Most lines lie within one block and are not copied.
                if (lf && !spanning && text <= m_limits.maxLineBytes)
                    return QByteArrayView(begin, text);
                m_line.append(begin, text);
                spanning = true;
                if (m_line.size() > m_limits.maxLineBytes) {
                    m_tooLarge = true;
                    m_buffer.clear();
                    m_pos = 0;
                    return m_line;
                }
            }
            if (lf)
                break;
        }
        return m_line;
    }

private:
    // True while bytes are left to read.
    bool fill()
    {
        if (m_pos < m_buffer.size())
            return true;
        if (m_end || m_tooLarge)
            return false;
        // The bytes up to the file limit are read as lines; one byte past it makes the file
        // too large.
        const qint64 allowed = m_limits.maxFileBytes - m_total;
        const qsizetype want = allowed > 0 ? qsizetype(std::min<qint64>(BlockSize, allowed)) : 1;
        m_buffer.resize(want);
        ssize_t got;
        do
            got = ::read(m_fd, m_buffer.data(), size_t(want));
        while (got < 0 && errno == EINTR);
        m_pos = 0;
        if (got > 0 && allowed <= 0)
            m_tooLarge = true;
        if (got <= 0 || m_tooLarge) {
            m_end = true;
            m_buffer.clear();
            return false;
        }
        m_buffer.resize(got);
        m_total += got;
        return true;
    }

    static constexpr qsizetype BlockSize = 64 * 1024;
    int m_fd;
    LogLimits m_limits;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    qint64 m_total = 0;
    QByteArray m_line;
    bool m_end = false;
    bool m_tooLarge = false;
};

QByteArrayView from(QByteArrayView s, qsizetype pos)
{
    return pos >= s.size() ? QByteArrayView() : s.sliced(pos);
}

QByteArrayView afterFirst(QByteArrayView s, char c)
{
    const qsizetype i = s.indexOf(c);
    return i < 0 ? s : from(s, i + 1);
}

// Blanks and control characters around the checksum do not count.
QByteArrayView trimmed(QByteArrayView s)
{
    auto blank = [](char c) { return quint8(c) <= 0x20 || quint8(c) == 0x7F; };
    while (!s.isEmpty() && blank(s.front()))
        s = s.sliced(1);
    while (!s.isEmpty() && blank(s.back()))
        s.chop(1);
    return s;
}

} // namespace

namespace {

struct SummaryParts
{
    QByteArrayView name;
    QByteArrayView word;
    QByteArrayView percent;
};

SummaryParts summaryPartsOf(QByteArrayView line)
{
    static constexpr QByteArrayView separator("-=-");
    // The index and the separator after it.
    QByteArrayView s = afterFirst(afterFirst(line, ' '), ' ');
    // The name ends before the last separator (with its blank), so a name that itself
    // holds "-=-" reads back whole; the word and percentage never hold one.
    const qsizetype sep = s.lastIndexOf(separator);
    SummaryParts parts;
    parts.name = sep > 0 ? s.first(sep - 1) : QByteArrayView();
    s = from(s, (sep < 0 ? 0 : sep) + separator.size() + 1);
    const qsizetype blank = s.indexOf(' ');
    parts.word = blank < 0 ? s : s.first(blank);
    parts.percent = QByteArrayView("-1%");
    if (parts.word != QByteArrayView("ERROR")) {
        s = afterFirst(s, '(');
        parts.percent = s.first(s.indexOf('%') + 1);
    }
    return parts;
}

} // namespace

QByteArray summaryLineOf(const QByteArray &resultLine)
{
    const SummaryParts parts = summaryPartsOf(resultLine);
    QByteArray line;
    line.append(parts.name).append('|').append(parts.word).append('|').append(parts.percent);
    return line;
}

LogCheck verifyLogFile(const QString &path, quint8 mask, LogLimits limits)
{
    // Non-blocking, so a FIFO named *.log cannot hang the open; only regular files count.
    const UniqueFd fd(::open(LocalPath::encode(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0)
        return LogCheck::CannotOpen;
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return LogCheck::CannotOpen;
    // A read error (EIO, EISDIR) shows as an empty first line and so as no log.
    LineReader reader(fd.get(), limits);

    // A first line that is no log's is refused as such, however long it or the file is.
    if (!reader.next().startsWith(QByteArrayView("KESTRELMARCH")))
        return LogCheck::NotALog;
    for (int i = 0; i < 5; ++i)
        reader.next();

    // The summary is hashed as it is rebuilt, line by line.
    MaskedElfHash hash(mask);
    for (bool first = true;; first = false) {
        const QByteArrayView line = reader.next();
        if (line.isEmpty())
            break;
        const SummaryParts parts = summaryPartsOf(line);
        if (!first)
            hash.add('\r');
        hash.add(parts.name.data(), parts.name.size());
        hash.add('|');
        hash.add(parts.word.data(), parts.word.size());
        hash.add('|');
        hash.add(parts.percent.data(), parts.percent.size());
    }
    QByteArray checksumLine;
    while (!reader.atEnd()) {
        const QByteArrayView line = reader.next();
        if (!line.isEmpty())
            checksumLine = line.toByteArray();
    }
    if (reader.tooLarge() || checksumLine.isEmpty())
        return LogCheck::Invalid;
    const QByteArray computed = QByteArray::number(hash.value());
    return trimmed(checksumLine) == QByteArrayView(computed) ? LogCheck::Valid : LogCheck::Invalid;
}

QString verifyReport(LogCheck check, bool commandLine, const QString &path,
                     const MessageList &messages)
{
    int message = MsgInvalid;
    switch (check) {
    case LogCheck::Valid:
        message = MsgValid;
        break;
    case LogCheck::Invalid:
        message = MsgInvalid;
        break;
    case LogCheck::NotALog:
        message = commandLine ? MsgInvalid : MsgCannotOpen;
        break;
    case LogCheck::CannotOpen:
        message = MsgCannotOpen;
        break;
    }
    return messages.CustomMsg(message) + u' ' + LocalPath::display(path);
}
