#pragma once
// The run's file logs: "results.log" in the program folder and, with OpIndivLogFile on, a
// "kestrelmarch.log" in every folder the run works through. The check run calls one method
// per event, in run order; an implementation writes the exact file lines of each event.
// The event log (the window's list) is written by the run itself through RunHost; the only
// event-log lines that come from here are those that folderChanged returns.
//
// No method throws. A write that fails is kept: takeError() then returns its text once,
// the run shows it in the event log and goes on to its normal finish, which closes
// everything (later writes of a failed file are dropped).

#include <QDateTime>
#include <QString>
#include <QStringList>

// Text as the logs write it: every control character (below U+0020, and U+007F) becomes
// U+FFFD, so a name that holds a line break stays on its own line and cannot add one. The
// summary that the checksum is made of holds names in this same form.
inline QString logLineText(QString text)
{
    for (QChar &c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QChar::ReplacementCharacter;
    }
    return text;
}

class RunLogs
{
public:
    virtual ~RunLogs() = default;

    // Opens "results.log": appended to when it exists (an empty line, 59 "-" and an empty
    // line), else created with its title block. False when that fails (the run then
    // refuses with message 33 and calls nothing else).
    virtual bool openResultsLog() = 0;

    // The run begins: the start line with startTime, the found-count line (message 31 or
    // 32 with fileCount), an empty line. fileCount also fixes the width of the indexes.
    virtual void runStarted(const QDateTime &startTime, int fileCount) = 0;

    // The run enters folder (an entry's folder part) coming from another one. known: the
    // folder already has a slot in this run (its log is appended to, not created anew).
    // Returns the event-log lines this causes (messages 35 and 36), in order.
    virtual QStringList folderChanged(const QString &folder, bool known) = 0;

    // The head of a file entry: position counts from 1 in the run's list; path is the
    // entry's full path.
    virtual void entryStarted(int position, const QString &path) = 0;
    // The head of a CD track entry: track number and the drive's display name.
    virtual void trackStarted(int position, int track, const QString &driveName) = 0;
    // A rip ended with code (0 ripped; 1 to 11 the errors); text is message 41 + code.
    virtual void trackRipped(int code, const QString &text) = 0;

    // An outside program could not be started; text is the runner's error text
    // ("Could not find file ..."). Written indented like the other lines of the entry.
    virtual void programFailed(const QString &text) = 0;

    // A decoded entry's temporary file exists ("  " + message 56).
    virtual void extracted() = 0;
    // The entry's WAV file does not exist ("  " + message 61 and an empty line), and the
    // per-folder ERROR line. name: the entry's text after its folder part; folderNumber:
    // the entry's number among its folder's results, from 1.
    virtual void extractionFailed(const QString &name, int folderNumber) = 0;

    // The analyzer's verdict: "  " + message 57 + " " + translatedVerdict, and the
    // per-folder line for name with word ("CDDA", "MPEG", "ERROR") and percent.
    virtual void verdict(const QString &translatedVerdict, const QString &name,
                         const QString &word, int percent, int folderNumber) = 0;
    // A WAV entry ends (results.log gets its empty line; a decoded entry gets it with
    // tempDeleted).
    virtual void wavEntryEnded() = 0;
    // "temp.wav" was deleted ("  " + message 0 and an empty line) or could not be
    // (message 1, not indented).
    virtual void tempDeleted() = 0;
    virtual void tempNotDeleted() = 0;

    // The run has left folder for good. albumPercent: the album's mean as shown ("70.67"),
    // empty when the folder has fewer than two CDDA/MPEG results; summary: the folder's
    // summary text, from which the checksum line is made.
    virtual void folderEnded(const QString &folder, const QString &albumPercent,
                             const QString &summary) = 0;

    // The run was aborted (or a rip failed): the abort line; the per-folder log closes.
    virtual void aborted() = 0;

    // The finish of every run that opened "results.log": the per-folder log closes (a
    // suspended per-folder option is switched on again), the finish line with both times,
    // and "results.log" closes.
    virtual void finished(const QDateTime &startTime, const QDateTime &endTime) = 0;

    // The text of a write failure not yet reported, then empty.
    virtual QString takeError() = 0;
};
