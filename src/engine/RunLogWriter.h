#pragma once
// The run's two log files: "results.log" in the program folder, grown from run to run, and
// "kestrelmarch.log" in each folder the run works through, ending in the checksum line
// that log verification checks. Lines end with CR LF; text is written in the system's
// 8-bit encoding, names and paths byte for byte as the system gives them.
//
// A log that cannot be written never ends a run: the failure is reported once for the event
// log (by folderChanged's lines or takeError), a folder's log is switched off for that
// folder only, and a per-folder log left incomplete by a failure is removed, so that
// nothing half-written is left behind.

#include "MessageList.h"
#include "Options.h"
#include "RunLogs.h"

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
// ones included) except for control characters (logLineText); all other text in UTF-8,
// so the checksum sees the bytes the file holds. One line of text is one line of the file.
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

// The run's two log files behind the run's log interface: "results.log" in the program
// folder and, with OpIndivLogFile on, "kestrelmarch.log" in each folder. A folder on a CD or
// an unknown drive gets no log (message 36) until the next folder (message 35); a folder
// whose log cannot be written is named once in the event log and in results.log, has no
// log for the rest of the run, and what was written of it is removed.
class RunLogWriter : public RunLogs
{
public:
    // The header lines as they stand when a run opens its logs.
    using HeaderSource = std::function<LogHeader()>;
    // The drive type of a folder (0 undetermined ... 6 RAM disk, as the drive information
    // component gives it).
    using DriveType = std::function<int(const QString &folder)>;
    // The text of a folder's "Path:" line (its last component after "...").
    using PathText = std::function<QString(const QString &folder)>;

    RunLogWriter(const MessageList &messages, const Options &options, QString appDir,
                 HeaderSource header, DriveType driveType, PathText pathText);
    ~RunLogWriter() override;

    static QString resultsLogName() { return QStringLiteral("results.log"); }
    static QString folderLogName() { return QStringLiteral("kestrelmarch.log"); }

    bool openResultsLog() override;
    void runStarted(const QDateTime &startTime, int fileCount) override;
    QStringList folderChanged(const QString &folder, bool known) override;
    void entryStarted(int position, const QString &path) override;
    void trackStarted(int position, int track, const QString &driveName) override;
    void trackRipped(int code, const QString &text) override;
    void programFailed(const QString &text) override;
    void extracted() override;
    void extractionFailed(const QString &name, int folderNumber) override;
    void verdict(const QString &translatedVerdict, const QString &name, const QString &word,
                 int percent, int folderNumber) override;
    void wavEntryEnded() override;
    void tempDeleted() override;
    void tempNotDeleted() override;
    void folderEnded(const QString &folder, const QString &albumPercent,
                     const QString &summary) override;
    void aborted() override;
    void finished(const QDateTime &startTime, const QDateTime &endTime) override;
    QString takeError() override;

    bool resultsLogOpen() const;
    bool folderLogOpen() const;
    // Per-folder logs are on for this run and not suspended for the current folder.
    bool folderLogsOn() const { return m_folderLogs && !m_suspended; }

private:
    void writeResults(const QByteArray &line);
    void resultsText(const QString &text) { writeResults(toLogBytes(text)); }
    void writeFolder(const QByteArray &line);
    void folderLine(int number, const QString &name, const QString &word, int percent);
    void closeFolderLog();
    void checkResults();
    void folderFailed(bool written);
    void report(const QString &line);

    const MessageList &m_messages;
    const Options &m_options;
    QString m_appDir;
    HeaderSource m_headerSource;
    DriveType m_driveType;
    PathText m_pathText;
    LogHeader m_header;

    std::unique_ptr<LogFile> m_results;
    bool m_resultsReported = false;
    int m_indexWidth = 1;

    std::unique_ptr<LogFile> m_folder;
    QString m_folderName; // the folder whose log is open
    bool m_folderLogs = false;
    bool m_suspended = false;
    QSet<QString> m_failedFolders;

    QStringList m_errors;
    QStringList *m_eventLines = nullptr; // set while folderChanged collects its lines
};
