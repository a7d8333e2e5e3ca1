#pragma once
// The run's two log files: "results.log" in the program folder, grown from run to run, and
// "kestrelmarch.log" in each folder the run works through, ending in the checksum line
// that log verification checks. Lines end with CR LF; text is written in the system's
// 8-bit encoding, names and paths byte for byte as the system gives them.
//
// A log that cannot be written never ends a run: the failure is reported once through the
// report function (for the event log), a folder's log is switched off for that folder
// only, and a per-folder log left incomplete by a failure is removed, so that nothing
// half-written is left behind.

#include "MessageList.h"

#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class QFile;

// The three header lines, built by the main window in the language current at its
// activation.
struct LogHeader
{
    QString LogTitle;
    QString LogTildes;
    QString LogDoNotEdit;
};

// n in decimal, with "0" put in front up to width; a longer number stays as it is.
QString PadNumber(qint64 n, int width);
// The number of decimal digits of the run's file count: the width of both log indexes.
int indexWidthFor(qint64 fileCount);

// "h:nn.ss": hour without a leading zero, the user's time separator after it, a literal ".".
QString clockText(const QTime &time);
// "dddd, dd. mm. yyyy. - h:nn.ss" with the day's name in the user's language.
QString longDateText(const QDateTime &moment);
// A duration as the difference of two moments in the "h:nn.ss" form (hours restart at 24).
QString durationText(const QDateTime &start, const QDateTime &end);

// Names and paths are written as the system names them (LocalPath's bytes, non-UTF-8
// ones included); all other text in UTF-8, so the checksum sees the bytes the file holds.
QByteArray toLogBytes(const QString &text);

// One log file written line by line. The first failure is kept and later writes are
// skipped; every write is flushed, so a failure shows at the line that caused it.
class LogFile
{
public:
    enum class Mode { Create, Append };

    LogFile();
    ~LogFile();
    LogFile(const LogFile &) = delete;
    LogFile &operator=(const LogFile &) = delete;

    // followLinks false refuses a symbolic link in the file's place, so that a link put
    // into a music folder cannot redirect the write to another file.
    bool open(const QString &path, Mode mode, bool followLinks);
    bool isOpen() const;
    // Writes the bytes and a CR LF.
    bool writeLine(const QByteArray &line);
    bool writeLine(const QString &text) { return writeLine(toLogBytes(text)); }
    bool close();

    bool failed() const { return !m_error.isEmpty(); }
    QString errorString() const { return m_error; }
    QString path() const { return m_path; }

private:
    bool fail(const QString &error);

    std::unique_ptr<QFile> m_file;
    QString m_path;
    QString m_error;
};

// The run's writer of both log files, one method per thing that the run logs, in the order
// the run calls them. The event-log lines are the run's; this writer reports only its own
// failures.
class RunLogWriter
{
public:
    using Report = std::function<void(const QString &line)>;
    // The drive type of a folder (0 undetermined ... 6 RAM disk, as the drive information
    // component gives it).
    using DriveType = std::function<int(const QString &folder)>;

    RunLogWriter(const MessageList &messages, LogHeader header, Report report,
                 DriveType driveType = {});
    ~RunLogWriter();

    static QString resultsLogName() { return QStringLiteral("results.log"); }
    static QString folderLogName() { return QStringLiteral("kestrelmarch.log"); }

    // results.log -----------------------------------------------------------------------
    // Appends the separator to an existing file or creates it with its title block. False:
    // the run must not start (message 33 is the run's).
    bool openResultsLog(const QString &path);
    bool resultsLogOpen() const;
    // Message 34 with the start moment, the found-count text, an empty line; fixes the
    // width of the indexes from the file count.
    void runStarted(const QDateTime &start, int fileCount, const QString &foundText);
    // An entry's head: "NNN -===- path", or for a CD track message 39 after "NNN -===- ".
    void entryHead(int position, const QString &path);
    void trackHead(int position, int track, const QString &driveName);
    // Any other line of an entry's block, written as given (indent included; "" is an
    // empty line).
    void resultsLine(const QString &line);
    // The abort line in results.log and in an open per-folder log, which is then closed.
    void aborted();
    // The closing line; closes both logs.
    void runFinished(const QDateTime &start, const QDateTime &end);

    // per-folder logs -------------------------------------------------------------------
    // The run's per-folder option, taken at the run's start.
    void setFolderLogs(bool on) { m_folderLogs = on; }
    bool folderLogs() const { return m_folderLogs && !m_suspended; }
    // The change of folder: closes the open log, refuses folders on CD or unknown drives
    // (message 36, logs back on at the next folder with message 35), and creates the
    // folder's log with its header (known false) or appends to it (known true). pathText
    // is the shortened folder shown on the "Path:" line.
    void folderChanged(const QString &folder, bool known, const QString &pathText);
    bool folderLogOpen() const;
    // "k -=- name -=- WORD (p%)", or "k -=- name -=- ERROR"; number counts the folder's
    // results from 1.
    void folderResult(int number, const QString &name, const QString &word, int percent);
    // The folder's end lines: the album line when albumPercent is not empty, then the
    // checksum of the folder's summary (result lines "name|WORD|p%" joined by CR).
    void folderEnd(const QString &albumPercent, const QString &summary);
    void closeFolderLog();

private:
    void writeResults(const QByteArray &line);
    void writeFolder(const QByteArray &line);
    void checkResults();
    void folderFailed(bool written);

    const MessageList &m_messages;
    LogHeader m_header;
    Report m_report;
    DriveType m_driveType;

    std::unique_ptr<LogFile> m_results;
    bool m_resultsReported = false;
    int m_indexWidth = 1;

    std::unique_ptr<LogFile> m_folder;
    QString m_folderPath;
    bool m_folderLogs = false;
    bool m_suspended = false;
    QSet<QString> m_failedFolders;
};
