/*
 * Turns the events of a check run into lines of two CR LF text files, one per run and one per
 * folder. Event methods build text, toLogBytes makes it one encoded line, and writeResults or
 * writeFolder passes it to a LogFile, whose first failure stays latched. Failures end in report(),
 * which hands them to folderChanged's returned lines while that method runs and queues them for
 * takeError otherwise. The code expects openResultsLog first, then runStarted, which fixes the
 * index width, then the entries, with folderEnded for a folder before folderChanged moves on, and
 * finished last.
 */
#include "RunLogWriter.h"

#include "ElfHash.h"
#include "LocalPath.h"
#include "VolumeInfo.h"

#include <QFile>
#include <QLocale>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Positions in the message list, used with CustomMsg and Format. MsgTrackInDrive also indexes
// builtInMessages() directly, so a number must mean the same text in both lists.
constexpr int MsgTempDeleted = 0;
constexpr int MsgTempNotDeleted = 1;
constexpr int MsgFileFound = 31;
constexpr int MsgFilesFound = 32;
constexpr int MsgStartedAt = 34;
constexpr int MsgLocalLogBack = 35;
constexpr int MsgNoLogOnCd = 36;
constexpr int MsgPath = 37;
constexpr int MsgTrackInDrive = 39;
constexpr int MsgAbortedByUser = 55;
constexpr int MsgExtracted = 56;
constexpr int MsgConclusion = 57;
constexpr int MsgSummary = 60;
constexpr int MsgExtractionError = 61;
constexpr int MsgFinishedAt = 62;
constexpr int MsgOperationTime = 63;
constexpr int MsgFileIoError = 109;

// Drive types that cannot hold a per-folder log: undetermined, no root directory, CD-ROM.
bool refusesFolderLog(int driveType)
{
    return driveType < VolumeInfo::Removable || driveType == VolumeInfo::CdRom;
}

QChar timeSeparator()
{
    // The separator that follows the hour in the user's own time format.
    const QString format = QLocale().timeFormat(QLocale::ShortFormat);
    // Looks for the last letter of the hour field: in "HH:mm" the first H is followed by another H
    // and skipped, the second by ":", which is returned. The bound keeps the look at the next
    // character inside the string, and a format that ends with its hour falls through to ":".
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
    // Counts digits by formatting the number: 9 files give 1, 120 give 3, and 0 still gives 1.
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
    // The second modulo brings a negative difference into the range of one day, as when the clock
    // is set back during a run: -10 s becomes 86390, shown as 23 hours, 59 minutes and 50 seconds.
    // A run of 90000 s leaves 3600, one hour.
    const qint64 seconds = ((start.secsTo(end) % day) + day) % day;
    return clockText(QTime(0, 0).addSecs(int(seconds)));
}

QByteArray toLogBytes(const QString &text)
{
    return LocalPath::encode(logLineText(text));
}

// LogFile ---------------------------------------------------------------------------------

LogFile::LogFile() = default;
// Defined here, where QFile is a complete type; the header only declares it, and unique_ptr needs
// the full type to delete it.
LogFile::~LogFile() = default;

bool LogFile::open(const QString &path, Mode mode, bool followLinks)
{
    m_path = path;
    m_error.clear();
    // O_APPEND makes the system put each write at the file's end, while O_TRUNC empties a file
    // left from before. O_CLOEXEC keeps the descriptor from being inherited by programs the
    // process starts.
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mode == Mode::Append ? O_APPEND : O_TRUNC);
    if (!followLinks)
        flags |= O_NOFOLLOW;
    const int fd = ::open(LocalPath::encode(path).constData(), flags, 0666);
    if (fd < 0)
        return fail(qt_error_string(errno));
    m_file = std::make_unique<QFile>();
    // QFile owns the descriptor only once this succeeds, so the failure path closes it by hand.
    // The error text is copied before the QFile that holds it is destroyed.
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
    // Tells only that the file has not been closed: after a failed write it stays true until
    // close().
    return m_file != nullptr;
}

bool LogFile::writeLine(const QByteArray &line)
{
    if (!m_file || failed())
        return false;
    // Text and line end go out in one write, and a short count is treated as a failure just like
    // an error.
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
    // The result and its text are read before the QFile goes. A close that succeeds still returns
    // false if an earlier write failed, because m_error outlives the file; calling close() again
    // is harmless and gives the same answer.
    const bool ok = m_file->error() == QFileDevice::NoError;
    const QString error = m_file->errorString();
    m_file.reset();
    return ok ? !failed() : fail(error);
}

bool LogFile::fail(const QString &error)
{
    // The first error is the one kept, as later ones tend to follow from it. An empty text becomes
    // "?" because failed() is judged by m_error not being empty. Returns false so that callers can
    // return the call itself.
    if (m_error.isEmpty())
        m_error = error.isEmpty() ? QStringLiteral("?") : error;
    return false;
}

// RunLogWriter ----------------------------------------------------------------------------

RunLogWriter::RunLogWriter(const MessageList &messages, const Options &options, QString appDir,
                           HeaderSource header, DriveType driveType, PathText pathText)
    : m_messages(messages), m_options(options), m_appDir(std::move(appDir)),
      m_headerSource(std::move(header)), m_driveType(std::move(driveType)),
      m_pathText(std::move(pathText))
{
    // File names are appended directly to m_appDir, so it must end with a slash.
    if (!m_appDir.endsWith(u'/'))
        m_appDir += u'/';
}

RunLogWriter::~RunLogWriter()
{
    // The folder log goes first: if closing it fails, folderFailed still writes a line to the
    // results log.
    closeFolderLog();
    if (m_results)
        m_results->close();
}

void RunLogWriter::report(const QString &line)
{
    const QString shown = LocalPath::display(line);
    if (m_eventLines)
        m_eventLines->append(shown);
    else
        m_errors.append(shown);
}

QString RunLogWriter::takeError()
{
    // Gives one text per call, oldest first; an empty string means that none is left.
    return m_errors.isEmpty() ? QString() : m_errors.takeFirst();
}

bool RunLogWriter::openResultsLog()
{
    m_header = m_headerSource ? m_headerSource() : LogHeader();
    // The option is copied once per run, so changing it while a run is going takes effect with the
    // next one.
    m_folderLogs = m_options.OpIndivLogFile;
    m_suspended = false;
    m_failedFolders.clear();
    m_errors.clear();

    const QString path = m_appDir + resultsLogName();
    // Has to be asked before opening, since opening creates the file and the choice between
    // separator and title block would be lost.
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
    // One check covers all the writes above, because a LogFile remembers its first failure.
    // m_results is set only after it, so a failed start leaves no half-open log behind.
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
    // Without an open results log the event methods simply write nothing there.
    if (!resultsLogOpen())
        return;
    m_results->writeLine(line);
    checkResults();
}

void RunLogWriter::checkResults()
{
    // The flag limits this to one report per run, although the check follows every line.
    if (m_results && m_results->failed() && !m_resultsReported) {
        m_resultsReported = true;
        report(m_messages.CustomMsg(MsgFileIoError) + u' ' + m_results->path()
               + QStringLiteral(" (") + m_results->errorString() + u')');
    }
}

void RunLogWriter::runStarted(const QDateTime &startTime, int fileCount)
{
    resultsText(m_messages.CustomMsg(MsgStartedAt) + u' ' + longDateText(startTime));
    resultsText(m_messages.Format(fileCount == 1 ? MsgFileFound : MsgFilesFound, {fileCount}));
    writeResults(QByteArray());
    // Both logs pad with this width, so it must be set before the first entry: with 120 files,
    // entry 7 is written as 007.
    m_indexWidth = indexWidthFor(fileCount);
}

void RunLogWriter::entryStarted(int position, const QString &path)
{
    resultsText(PadNumber(position, m_indexWidth) + QStringLiteral(" -===- ") + path);
}

void RunLogWriter::trackStarted(int position, int track, const QString &driveName)
{
    const QString prefix = QStringLiteral("%s -===- ");
    // The index prefix is put before both the current and the built-in text, so that either one
    // takes the same three arguments in the same order.
    resultsText(FormatMessage(prefix + m_messages.CustomMsg(MsgTrackInDrive),
                              prefix + MessageList::builtInMessages()[MsgTrackInDrive],
                              {PadNumber(position, m_indexWidth), track, driveName}));
}

// The code is not used; the text already says how the rip ended.
void RunLogWriter::trackRipped(int, const QString &text)
{
    resultsText(QStringLiteral("  ") + text);
}

void RunLogWriter::programFailed(const QString &text)
{
    resultsText(QStringLiteral("  ") + text);
}

void RunLogWriter::extracted()
{
    resultsText(QStringLiteral("  ") + m_messages.CustomMsg(MsgExtracted));
}

void RunLogWriter::extractionFailed(const QString &name, int folderNumber)
{
    resultsText(QStringLiteral("  ") + m_messages.CustomMsg(MsgExtractionError));
    writeResults(QByteArray());
    // The -1 is never printed, as folderLine leaves out the percentage for ERROR.
    folderLine(folderNumber, name, QStringLiteral("ERROR"), -1);
}

void RunLogWriter::verdict(const QString &translatedVerdict, const QString &name,
                           const QString &word, int percent, int folderNumber)
{
    resultsText(QStringLiteral("  ") + m_messages.CustomMsg(MsgConclusion) + u' '
                + translatedVerdict);
    folderLine(folderNumber, name, word, percent);
}

void RunLogWriter::wavEntryEnded()
{
    writeResults(QByteArray());
}

void RunLogWriter::tempDeleted()
{
    resultsText(QStringLiteral("  ") + m_messages.CustomMsg(MsgTempDeleted));
    writeResults(QByteArray());
}

void RunLogWriter::tempNotDeleted()
{
    resultsText(m_messages.CustomMsg(MsgTempNotDeleted));
}

void RunLogWriter::aborted()
{
    // The leading CR is added after the conversion, which would otherwise turn it into U+FFFD.
    const QByteArray line = '\r' + toLogBytes(m_messages.CustomMsg(MsgAbortedByUser));
    writeResults(line);
    // The folder log ends here without summary or checksum line; a later folderEnded finds it
    // closed and does nothing. If the write fails, folderFailed has already dropped the log and
    // closeFolderLog returns at once.
    if (folderLogOpen()) {
        writeFolder(line);
        closeFolderLog();
    }
}

void RunLogWriter::finished(const QDateTime &startTime, const QDateTime &endTime)
{
    // Closed while the results log is still open, so that a failure at this point can be recorded
    // there.
    closeFolderLog();
    m_suspended = false;
    writeResults(QByteArray());
    resultsText(m_messages.CustomMsg(MsgFinishedAt) + u' ' + longDateText(endTime)
                + QStringLiteral(" (") + m_messages.CustomMsg(MsgOperationTime) + u' '
                + durationText(startTime, endTime) + u')');
    if (m_results) {
        m_results->close();
        // Must come between close and reset: closing can be what fails, and the path and error
        // text live in m_results. The report stays queued for takeError after the run.
        checkResults();
        m_results.reset();
    }
}

QStringList RunLogWriter::folderChanged(const QString &folder, bool known)
{
    QStringList lines;
    m_eventLines = &lines;
    // A suspension is lifted before the new folder's drive is examined, so going from one CD
    // folder to another returns two lines: message 35, then message 36.
    if (m_suspended) {
        m_suspended = false;
        report(m_messages.CustomMsg(MsgLocalLogBack));
    }
    if (m_folderLogs) {
        // The previous log must close before m_folderName changes, because folderFailed builds the
        // path of the file it removes from that name.
        closeFolderLog();
        // With no drive type callback, each folder counts as being on a fixed disk.
        const int type = m_driveType ? m_driveType(folder) : int(VolumeInfo::Fixed);
        if (refusesFolderLog(type)) {
            report(m_messages.CustomMsg(MsgNoLogOnCd));
            m_suspended = true;
        } else if (!m_failedFolders.contains(folder)) {
            // A folder whose log failed earlier in this run stays without one: said once.
            m_folderName = folder;
            m_folder = std::make_unique<LogFile>();
            // The folder must already end with a slash. A known folder continues its log without a
            // second header; otherwise a log from an earlier run is emptied.
            if (!m_folder->open(folder + folderLogName(),
                                known ? LogFile::Mode::Append : LogFile::Mode::Create, false)) {
                // False keeps the file from being deleted: nothing was written through this log,
                // and what stands in its place may be a link or an older file.
                folderFailed(false);
            } else if (!known) {
                // If one of these writes fails, folderFailed drops m_folder and the remaining
                // calls do nothing.
                writeFolder(toLogBytes(m_header.LogTitle));
                writeFolder(toLogBytes(m_header.LogTildes));
                writeFolder(toLogBytes(m_header.LogDoNotEdit));
                writeFolder(QByteArray());
                writeFolder(toLogBytes(m_messages.CustomMsg(MsgPath) + u' '
                                       + (m_pathText ? m_pathText(folder) : folder)));
                writeFolder(QByteArray());
            }
        }
    }
    // The pointer refers to a local list, so it must be cleared before returning; later reports
    // then go to m_errors.
    m_eventLines = nullptr;
    return lines;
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
    // Path and error text are taken first, since the LogFile is destroyed before they are used.
    const QString path = m_folderName + folderLogName();
    const QString error = m_folder->errorString();
    m_folder->close();
    m_folder.reset();
    // What was written is incomplete; the file was made by this run, so it goes.
    if (written)
        ::unlink(LocalPath::encode(path).constData());
    m_failedFolders.insert(m_folderName);
    const QString line = m_messages.CustomMsg(MsgFileIoError) + u' ' + path
        + QStringLiteral(" (") + error + u')';
    report(line);
    resultsText(line);
}

void RunLogWriter::folderLine(int number, const QString &name, const QString &word, int percent)
{
    // The number counts within the folder but has the run-wide width: with width 3, result 7 might
    // read "007 -=- song.mp3 -=- CDDA (98%)".
    QString line = PadNumber(number, m_indexWidth) + QStringLiteral(" -=- ") + name
        + QStringLiteral(" -=- ") + word;
    if (word != QStringLiteral("ERROR"))
        line += QStringLiteral(" (") + QString::number(percent) + QStringLiteral("%)");
    writeFolder(toLogBytes(line));
}

void RunLogWriter::folderEnded(const QString &folder, const QString &albumPercent,
                               const QString &summary)
{
    // Writes the ending only into the log of this very folder; one that was refused, failed or
    // aborted gets none. The log stays open here and is closed by the next folderChanged or by
    // finished.
    if (!folderLogOpen() || folder != m_folderName)
        return;
    if (!albumPercent.isEmpty()) {
        writeFolder(QByteArray());
        writeFolder(toLogBytes(m_messages.CustomMsg(MsgSummary) + u' ' + albumPercent
                               + QStringLiteral("% CDDA")));
    }
    writeFolder(QByteArray());
    // The summary's lines are joined by CR, which toLogBytes would replace; its names are
    // in their log form already.
    writeFolder(logChecksum(LocalPath::encode(summary)));
}

void RunLogWriter::closeFolderLog()
{
    if (!m_folder)
        return;
    // A failed close means the file may be incomplete, so it is treated like a failed write:
    // folderFailed removes it and resets m_folder.
    if (!m_folder->close()) {
        folderFailed(true);
        return;
    }
    m_folder.reset();
}
