#include "RunLogWriter.h"

#include "ElfHash.h"
#include "LocalPath.h"

#include <QFile>
#include <QLocale>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int MsgStartedAt = 34;
constexpr int MsgLocalLogBack = 35;
constexpr int MsgNoLogOnCd = 36;
constexpr int MsgPath = 37;
constexpr int MsgTrackInDrive = 39;
constexpr int MsgAbortedByUser = 55;
constexpr int MsgSummary = 60;
constexpr int MsgFinishedAt = 62;
constexpr int MsgOperationTime = 63;
constexpr int MsgFileIoError = 109;

// Drive types that cannot hold a per-folder log: undetermined, no root directory, CD-ROM.
bool refusesFolderLog(int driveType)
{
    return driveType < 2 || driveType == 5;
}

QChar timeSeparator()
{
    // The separator that follows the hour in the user's own time format.
    const QString format = QLocale().timeFormat(QLocale::ShortFormat);
    for (qsizetype i = 0; i + 1 < format.size(); ++i) {
        if ((format[i] == u'h' || format[i] == u'H') && format[i + 1] != format[i])
            return format[i + 1].isLetter() ? QChar(u':') : format[i + 1];
    }
    return u':';
}

QString twoDigits(int n)
{
    return PadNumber(n, 2);
}

} // namespace

QString PadNumber(qint64 n, int width)
{
    QString text = QString::number(n);
    while (text.size() < width)
        text.prepend(u'0');
    return text;
}

int indexWidthFor(qint64 fileCount)
{
    return int(QString::number(fileCount).size());
}

QString clockText(const QTime &time)
{
    return QString::number(time.hour()) + timeSeparator() + twoDigits(time.minute())
        + u'.' + twoDigits(time.second());
}

QString longDateText(const QDateTime &moment)
{
    const QDate date = moment.date();
    return QLocale().dayName(date.dayOfWeek(), QLocale::LongFormat) + QStringLiteral(", ")
        + twoDigits(date.day()) + QStringLiteral(". ") + twoDigits(date.month())
        + QStringLiteral(". ") + PadNumber(date.year(), 4) + QStringLiteral(". - ")
        + clockText(moment.time());
}

QString durationText(const QDateTime &start, const QDateTime &end)
{
    constexpr qint64 day = 24 * 60 * 60;
    const qint64 seconds = ((start.secsTo(end) % day) + day) % day;
    return clockText(QTime(0, 0).addSecs(int(seconds)));
}

QByteArray toLogBytes(const QString &text)
{
    return LocalPath::encode(text);
}

// LogFile ---------------------------------------------------------------------------------

LogFile::LogFile() = default;
LogFile::~LogFile() = default;

bool LogFile::open(const QString &path, Mode mode, bool followLinks)
{
    m_path = path;
    m_error.clear();
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mode == Mode::Append ? O_APPEND : O_TRUNC);
    if (!followLinks)
        flags |= O_NOFOLLOW;
    const int fd = ::open(LocalPath::encode(path).constData(), flags, 0666);
    if (fd < 0)
        return fail(qt_error_string(errno));
    m_file = std::make_unique<QFile>();
    if (!m_file->open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered,
                      QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        const QString error = m_file->errorString();
        m_file.reset();
        return fail(error);
    }
    return true;
}

bool LogFile::isOpen() const
{
    return m_file != nullptr;
}

bool LogFile::writeLine(const QByteArray &line)
{
    if (!m_file || failed())
        return false;
    const QByteArray bytes = line + "\r\n";
    if (m_file->write(bytes) != bytes.size())
        return fail(m_file->errorString());
    return true;
}

bool LogFile::close()
{
    if (!m_file)
        return !failed();
    m_file->close();
    const bool ok = m_file->error() == QFileDevice::NoError;
    const QString error = m_file->errorString();
    m_file.reset();
    return ok ? !failed() : fail(error);
}

bool LogFile::fail(const QString &error)
{
    if (m_error.isEmpty())
        m_error = error.isEmpty() ? QStringLiteral("?") : error;
    return false;
}

// RunLogWriter ----------------------------------------------------------------------------

RunLogWriter::RunLogWriter(const MessageList &messages, LogHeader header, Report report,
                           DriveType driveType)
    : m_messages(messages), m_header(std::move(header)), m_report(std::move(report)),
      m_driveType(std::move(driveType))
{
}

RunLogWriter::~RunLogWriter()
{
    closeFolderLog();
    if (m_results)
        m_results->close();
}

bool RunLogWriter::openResultsLog(const QString &path)
{
    const bool exists = ::access(LocalPath::encode(path).constData(), F_OK) == 0;
    auto file = std::make_unique<LogFile>();
    if (!file->open(path, exists ? LogFile::Mode::Append : LogFile::Mode::Create, true))
        return false;
    if (exists) {
        file->writeLine(QByteArray());
        file->writeLine(QByteArray(59, '-'));
        file->writeLine(QByteArray());
    } else {
        file->writeLine(m_header.LogTitle);
        file->writeLine(m_header.LogTildes);
        file->writeLine(QByteArray());
    }
    if (file->failed()) {
        file->close();
        return false;
    }
    m_results = std::move(file);
    m_resultsReported = false;
    return true;
}

bool RunLogWriter::resultsLogOpen() const
{
    return m_results && m_results->isOpen();
}

void RunLogWriter::writeResults(const QByteArray &line)
{
    if (!resultsLogOpen())
        return;
    m_results->writeLine(line);
    checkResults();
}

void RunLogWriter::checkResults()
{
    if (m_results && m_results->failed() && !m_resultsReported) {
        m_resultsReported = true;
        if (m_report)
            m_report(LocalPath::display(m_messages.CustomMsg(MsgFileIoError) + u' '
                                        + m_results->path() + QStringLiteral(" (")
                                        + m_results->errorString() + u')'));
    }
}

void RunLogWriter::runStarted(const QDateTime &start, int fileCount, const QString &foundText)
{
    writeResults(toLogBytes(m_messages.CustomMsg(MsgStartedAt) + u' ' + longDateText(start)));
    writeResults(toLogBytes(foundText));
    writeResults(QByteArray());
    m_indexWidth = indexWidthFor(fileCount);
}

void RunLogWriter::entryHead(int position, const QString &path)
{
    writeResults(toLogBytes(PadNumber(position, m_indexWidth) + QStringLiteral(" -===- ")
                            + path));
}

void RunLogWriter::trackHead(int position, int track, const QString &driveName)
{
    const QString prefix = QStringLiteral("%s -===- ");
    const QString line = FormatMessage(
        prefix + m_messages.CustomMsg(MsgTrackInDrive),
        prefix + MessageList::builtInMessages()[MsgTrackInDrive],
        {PadNumber(position, m_indexWidth), track, driveName});
    writeResults(toLogBytes(line));
}

void RunLogWriter::resultsLine(const QString &line)
{
    writeResults(toLogBytes(line));
}

void RunLogWriter::aborted()
{
    const QByteArray line = '\r' + toLogBytes(m_messages.CustomMsg(MsgAbortedByUser));
    writeResults(line);
    if (folderLogOpen()) {
        writeFolder(line);
        closeFolderLog();
    }
}

void RunLogWriter::runFinished(const QDateTime &start, const QDateTime &end)
{
    closeFolderLog();
    m_suspended = false;
    writeResults(QByteArray());
    writeResults(toLogBytes(m_messages.CustomMsg(MsgFinishedAt) + u' ' + longDateText(end)
                            + QStringLiteral(" (") + m_messages.CustomMsg(MsgOperationTime)
                            + u' ' + durationText(start, end) + u')'));
    if (m_results) {
        m_results->close();
        checkResults();
        m_results.reset();
    }
}

void RunLogWriter::folderChanged(const QString &folder, bool known, const QString &pathText)
{
    if (m_suspended) {
        m_suspended = false;
        if (m_report)
            m_report(m_messages.CustomMsg(MsgLocalLogBack));
    }
    if (!m_folderLogs)
        return;
    closeFolderLog();
    const int type = m_driveType ? m_driveType(folder) : 3;
    if (refusesFolderLog(type)) {
        if (m_report)
            m_report(m_messages.CustomMsg(MsgNoLogOnCd));
        m_suspended = true;
        return;
    }
    // A folder whose log failed earlier in this run stays without one; it was said once.
    if (m_failedFolders.contains(folder))
        return;

    m_folderPath = folder + folderLogName();
    m_folder = std::make_unique<LogFile>();
    if (!m_folder->open(m_folderPath, known ? LogFile::Mode::Append : LogFile::Mode::Create,
                        false)) {
        folderFailed(false);
        return;
    }
    if (!known) {
        writeFolder(toLogBytes(m_header.LogTitle));
        writeFolder(toLogBytes(m_header.LogTildes));
        writeFolder(toLogBytes(m_header.LogDoNotEdit));
        writeFolder(QByteArray());
        writeFolder(toLogBytes(m_messages.CustomMsg(MsgPath) + u' ' + pathText));
        writeFolder(QByteArray());
    }
}

bool RunLogWriter::folderLogOpen() const
{
    return m_folder && m_folder->isOpen();
}

void RunLogWriter::writeFolder(const QByteArray &line)
{
    if (!folderLogOpen())
        return;
    if (!m_folder->writeLine(line))
        folderFailed(true);
}

void RunLogWriter::folderFailed(bool written)
{
    const QString folder = m_folderPath.left(m_folderPath.size() - folderLogName().size());
    const QString error = m_folder->errorString();
    m_folder->close();
    m_folder.reset();
    // What was written is incomplete; the file was made by this run, so it goes.
    if (written)
        ::unlink(LocalPath::encode(m_folderPath).constData());
    m_failedFolders.insert(folder);
    const QString line = m_messages.CustomMsg(MsgFileIoError) + u' ' + m_folderPath
        + QStringLiteral(" (") + error + u')';
    if (m_report)
        m_report(LocalPath::display(line));
    writeResults(toLogBytes(line));
}

void RunLogWriter::folderResult(int number, const QString &name, const QString &word,
                                int percent)
{
    QString line = PadNumber(number, m_indexWidth) + QStringLiteral(" -=- ") + name
        + QStringLiteral(" -=- ") + word;
    if (word != QStringLiteral("ERROR"))
        line += QStringLiteral(" (") + QString::number(percent) + QStringLiteral("%)");
    writeFolder(toLogBytes(line));
}

void RunLogWriter::folderEnd(const QString &albumPercent, const QString &summary)
{
    if (!albumPercent.isEmpty()) {
        writeFolder(QByteArray());
        writeFolder(toLogBytes(m_messages.CustomMsg(MsgSummary) + u' ' + albumPercent
                               + QStringLiteral("% CDDA")));
    }
    writeFolder(QByteArray());
    writeFolder(logChecksum(toLogBytes(summary)));
}

void RunLogWriter::closeFolderLog()
{
    if (!m_folder)
        return;
    if (!m_folder->close()) {
        folderFailed(true);
        return;
    }
    m_folder.reset();
}
