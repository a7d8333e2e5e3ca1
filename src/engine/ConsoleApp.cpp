#include "ConsoleApp.h"

#include "ConsoleProcess.h"
#include "LocalFile.h"
#include "LocalPath.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

QString unsupportedImage()
{
    return QStringLiteral("Executable image is not a supported type");
}

QString readError(const QString &path, const QFile &file)
{
    return QStringLiteral("Cannot read file %1: %2").arg(path, file.errorString());
}

// Opens a program file by its bytes (the program folder's name need not be UTF-8) and
// without blocking, so a FIFO in a program's place cannot hang the run.
void openProgramFile(QFile &file, const QString &path)
{
    const int fd = ::open(LocalPath::encode(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        throw ConsoleAppError(QStringLiteral("Cannot read file %1: %2")
                                  .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw ConsoleAppError(readError(path, file));
    }
}

quint16 le16(const char *p)
{
    return quint16(quint8(p[0]) | quint8(p[1]) << 8);
}

quint32 le32(const char *p)
{
    return quint32(le16(p)) | quint32(le16(p + 2)) << 16;
}

QString extensionOf(const QString &program)
{
    const QString name = program.mid(program.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1).toUpper();
}

} // namespace

ConsoleAppError::ConsoleAppError(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

namespace {

// The first CR, LF or NUL in [p, end), or end. Hand-written because it decides the runner's
// throughput: sixteen bytes at a time where SSE2 is there (every x86-64), a byte at a time
// elsewhere.
const char *findSpecial(const char *p, const char *end)
{
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)),
                                         _mm_cmpeq_epi8(v, zero));
        if (const int mask = _mm_movemask_epi8(hit))
            return p + __builtin_ctz(unsigned(mask));
        p += 16;
    }
#endif
    while (p < end && *p != '\r' && *p != '\n' && *p != '\0')
        ++p;
    return p;
}

} // namespace

void ConsoleLineSplitter::feed(const char *data, qsizetype size)
{
    const char *p = data;
    const char *const end = data + size;
    // Output that lines up more line feeds after some point than the ring holds: every
    // line before that point would only be pushed out again, so the splitting starts right
    // after it, in the state that a line feed leaves. (Between two line feeds there is
    // always one flush that starts a new line, so MaxLines + 1 of them replace the ring.)
    if (size > MaxLines) {
        const char *q = end;
        qsizetype feeds = 0;
        while (feeds < MaxLines + 2) {
            q = static_cast<const char *>(memrchr(p, '\n', size_t(q - p)));
            if (!q)
                break;
            ++feeds;
        }
        if (q) {
            p = q + 1;
            m_count = 0;
            m_longLine.resize(0);
            m_cut = false;
            m_afterCR = false;
            m_newLine = true;
            m_first = m_kept = 0;
        }
    }
    while (p < end) {
        const char *s = findSpecial(p, end);
        if (s > p)
            m_afterCR = false;
        if (s == end) {
            if (!m_cut)
                appendText(p, s - p);
            break;
        }
        switch (*s) {
        case '\0': // the line's text ends here; the rest of the line is dropped
            if (!m_cut)
                appendText(p, s - p);
            m_cut = true;
            m_afterCR = false;
            break;
        case '\n':
            if (!m_afterCR) // the LF of CR LF ends nothing more
                flush(p, m_cut ? 0 : s - p);
            m_newLine = true;
            m_afterCR = false;
            break;
        default: // CR
            flush(p, m_cut ? 0 : s - p);
            m_afterCR = true;
        }
        p = s + 1;
    }
}

void ConsoleLineSplitter::appendText(const char *text, qsizetype size)
{
    while (size > 0) {
        const int take = int(qMin<qsizetype>(BufferSize - m_count, size));
        std::memcpy(m_buffer + m_count, text, size_t(take));
        m_count += take;
        text += take;
        size -= take;
        if (m_count == BufferSize) {
            // A long line goes on in the next buffer instead of being cut.
            const qsizetype room = MaxLineBytes - m_longLine.size();
            if (room > 0)
                m_longLine.append(m_buffer, qMin<qsizetype>(room, BufferSize));
            m_count = 0;
        }
    }
}

void ConsoleLineSplitter::flush(const char *text, qsizetype size)
{
    if (m_ring.empty())
        m_ring.resize(size_t(MaxLines));
    qsizetype slot;
    if (!m_newLine && m_kept > 0) {
        slot = (m_first + m_kept - 1) % MaxLines; // rewritten in place
    } else if (m_kept < MaxLines) {
        slot = (m_first + m_kept++) % MaxLines;
    } else {
        slot = m_first; // the oldest line makes room
        m_first = (m_first + 1) % MaxLines;
    }
    std::string &line = m_ring[size_t(slot)];
    if (m_longLine.isEmpty() && m_count == 0) {
        line.assign(text, size_t(qMin(size, MaxLineBytes))); // the common case: one copy
    } else {
        line.assign(m_longLine.constData(), size_t(m_longLine.size()));
        line.append(m_buffer, size_t(m_count));
        line.append(text, size_t(size));
        if (qsizetype(line.size()) > MaxLineBytes)
            line.resize(size_t(MaxLineBytes));
        m_longLine.resize(0);
    }
    m_newLine = false;
    m_cut = false;
    m_count = 0;
}

void ConsoleLineSplitter::finish()
{
    if (m_count > 0 || !m_longLine.isEmpty())
        flush();
    for (qsizetype i = 0; i < m_kept; ++i) {
        const std::string &line = m_ring[size_t((m_first + i) % MaxLines)];
        m_output.append(QString::fromLocal8Bit(line.data(), qsizetype(line.size())));
    }
    if (m_output.size() > MaxLines)
        m_output.remove(0, m_output.size() - MaxLines);
    m_ring.clear();
    m_first = m_kept = 0;
}

QString findConsoleProgram(const QString &program)
{
    const QString ext = extensionOf(program);
    if (ext == u"BAT" || ext == u"CMD")
        throw ConsoleAppError(unsupportedImage());
    if (!ext.isEmpty() && ext != u"EXE" && ext != u"COM")
        throw ConsoleAppError(QStringLiteral("%1 has invalid file extension").arg(program));

    QStringList candidates;
    if (program.contains(u'/')) {
        candidates << program;
    } else if (!program.isEmpty()) {
        QString own = LocalPath::programFolder();
        own.chop(1); // its trailing "/"
        QStringList folders{own, QDir::currentPath()};
        folders += qEnvironmentVariable("PATH").split(u':');
        for (QString folder : std::as_const(folders))
            candidates << (folder.isEmpty() ? QStringLiteral(".") : folder) + u'/' + program;
    }
    for (const QString &candidate : std::as_const(candidates)) {
        for (const QString &name : {candidate, candidate + QStringLiteral(".EXE")}) {
            if (LocalFile::isRegularFile(name)) {
                if (ext == u"COM")
                    throw ConsoleAppError(unsupportedImage());
                return name;
            }
            if (!ext.isEmpty())
                break; // ".EXE" is only tried after a name without extension
        }
    }
    throw ConsoleAppError(QStringLiteral("Could not find file %1").arg(program));
}

void testConsoleProgram(const QString &path)
{
    QFile file;
    openProgramFile(file, path);
    const QByteArray head = file.read(4);
    file.close();
    if (head.startsWith("\x7f" "ELF") || head.startsWith("#!")) {
        if (::access(LocalPath::encode(path).constData(), X_OK) != 0)
            throw ConsoleAppError(QStringLiteral("File is not executable"));
        return;
    }
    ReadExeKind(path); // its own errors first, as for any "MZ" file
    // No Windows program runs here, whatever its kind.
    throw ConsoleAppError(unsupportedImage());
}

ExeKind ReadExeKind(const QString &path)
{
    QFile file;
    openProgramFile(file, path);
    char dos[64];
    const qint64 got = file.read(dos, 64);
    if (got < 2 || le16(dos) != 0x5A4D)
        throw ConsoleAppError(QStringLiteral("Dos signature not present"));
    if (got != 64)
        throw ConsoleAppError(QStringLiteral("Cannot read file %1: it ends inside its header").arg(path));

    const qint64 newHeader = le32(dos + 60);
    char sig[4];
    quint16 signature = 0;
    if (newHeader < file.size() && file.seek(newHeader) && file.read(sig, 4) == 4)
        signature = le16(sig);

    ExeKind result;
    switch (signature) {
    case 0x454C: // "LE"
        result.kind = 6;
        break;
    case 0x454E: { // "NE"
        char target;
        if (!file.seek(newHeader + 54) || file.read(&target, 1) != 1)
            throw ConsoleAppError(readError(path, file));
        result.kind = target == 1 ? 8 : target == 2 ? 2 : 5;
        break;
    }
    case 0x4550: { // "PE"
        char header[20];
        if (file.read(header, 20) != 20)
            throw ConsoleAppError(readError(path, file));
        const quint16 flags = le16(header + 18);
        if (!(flags & 0x0002))
            throw ConsoleAppError(QStringLiteral("File is not executable"));
        if (flags & 0x2000) {
            result.kind = 7;
            break;
        }
        char optional[224];
        if (file.read(optional, 224) != 224)
            throw ConsoleAppError(readError(path, file));
        result.kind = 0;
        result.subsystem = le16(optional + 68);
        break;
    }
    default:
        result.kind = 1;
    }
    return result;
}

quint32 RunConsoleApp(const QString &program, const QStringList &arguments,
                      QStringList &output, const ProcessStarted &started)
{
    const QString found = findConsoleProgram(program);
    testConsoleProgram(found);
    std::shared_ptr<ConsoleProcess> process;
    try {
        process = ConsoleProcess::start(found, arguments);
    } catch (const ConsoleProcessError &e) {
        throw ConsoleAppError(e.message());
    }
    if (started)
        started(process);

    ConsoleLineSplitter splitter(output);
    // Reads as large as the pipe: 257-byte reads alone cost ten times what cat takes.
    static constexpr qint64 ReadSize = 1 << 20;
    std::vector<char> buffer(ReadSize);
    for (;;) {
        const qint64 n = process->read(buffer.data(), ReadSize);
        if (n <= 0)
            break;
        splitter.feed(buffer.data(), n);
    }
    const quint32 code =
        process->waitForExit(5000) ? process->exitCode() : ConsoleProcess::StillActive;
    splitter.finish();
    return code;
}
