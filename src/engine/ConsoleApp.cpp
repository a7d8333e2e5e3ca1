#include "ConsoleApp.h"

#include "ConsoleProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace {

QString unsupportedImage()
{
    return QStringLiteral("Executable image is not a supported type");
}

QString readError(const QString &path, const QFile &file)
{
    return QStringLiteral("Cannot read file %1: %2").arg(path, file.errorString());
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

void ConsoleLineSplitter::feed(const char *data, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        if (c == '\n') {
            if (!m_afterCR)
                flush();
            m_newLine = true;
            m_afterCR = false;
        } else if (c == '\r') {
            flush();
            m_afterCR = true;
        } else {
            m_afterCR = false;
            m_buffer[m_count++] = c;
            if (m_count == BufferSize) {
                // A long line goes on in the next buffer instead of being cut.
                const qsizetype room = MaxLineBytes - m_longLine.size();
                if (room > 0)
                    m_longLine.append(m_buffer, qMin<qsizetype>(room, BufferSize));
                m_count = 0;
            }
        }
    }
}

void ConsoleLineSplitter::finish()
{
    if (m_count > 0 || !m_longLine.isEmpty())
        flush();
}

void ConsoleLineSplitter::flush()
{
    QString line;
    if (m_longLine.isEmpty()) {
        const void *nul = std::memchr(m_buffer, 0, size_t(m_count));
        const int length = nul ? int(static_cast<const char *>(nul) - m_buffer) : m_count;
        line = QString::fromLocal8Bit(m_buffer, length);
    } else {
        const qsizetype room = MaxLineBytes - m_longLine.size();
        if (room > 0)
            m_longLine.append(m_buffer, qMin<qsizetype>(room, m_count));
        const qsizetype nul = m_longLine.indexOf('\0');
        line = QString::fromLocal8Bit(nul < 0 ? m_longLine : m_longLine.left(nul));
        m_longLine.clear();
    }
    keep(std::move(line));
    m_newLine = false;
    m_count = 0;
}

void ConsoleLineSplitter::keep(QString line)
{
    if (!m_newLine && !m_output.isEmpty()) {
        m_output.last() = std::move(line);
        return;
    }
    m_output.append(std::move(line));
    if (m_output.size() > MaxLines)
        m_output.remove(0, m_output.size() - MaxLines / 2);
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
        QStringList folders{QCoreApplication::applicationDirPath(), QDir::currentPath()};
        folders += qEnvironmentVariable("PATH").split(u':');
        for (QString folder : std::as_const(folders))
            candidates << (folder.isEmpty() ? QStringLiteral(".") : folder) + u'/' + program;
    }
    for (const QString &candidate : std::as_const(candidates)) {
        for (const QString &name : {candidate, candidate + QStringLiteral(".EXE")}) {
            if (QFileInfo(name).isFile()) {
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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ConsoleAppError(readError(path, file));
    const QByteArray head = file.read(4);
    file.close();
    if (head.startsWith("\x7f" "ELF") || head.startsWith("#!")) {
        if (!QFileInfo(path).isExecutable())
            throw ConsoleAppError(QStringLiteral("File is not executable"));
        return;
    }
    ReadExeKind(path); // its own errors first, as for any "MZ" file
    // No Windows program runs here, whatever its kind.
    throw ConsoleAppError(unsupportedImage());
}

ExeKind ReadExeKind(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ConsoleAppError(readError(path, file));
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
    char buffer[257];
    for (;;) {
        const qint64 n = process->read(buffer, sizeof buffer);
        if (n <= 0)
            break;
        splitter.feed(buffer, n);
    }
    const quint32 code =
        process->waitForExit(5000) ? process->exitCode() : ConsoleProcess::StillActive;
    splitter.finish();
    return code;
}
