#pragma once
// One entry from source to verdict: the decoder (or the WAV file as it is), the analyzer,
// the verdict read from its output and the temporary file's deletion, with the event-log
// and file-log lines of each step. The run (CheckRun) calls the steps in order and makes
// its abort tests between them.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class MessageList;
class ProgramWait;
class RunLogs;

// The kind of an entry by its extension, compared without regard to case.
enum class EntryType { WAV, APE, FLAC, SHN, PAC, CDA, Other };
EntryType entryTypeOf(const QString &entry);

// The program folder and its fixed items; the same names on every platform.
class ProgramFolder
{
public:
    explicit ProgramFolder(const QString &appDir); // a trailing "/" is added when missing

    QString AppDir;
    QString item(const QString &relative) const { return AppDir + relative; }
    QString analyzer() const;
    QString tempWav() const;
    QString decoderFor(EntryType type) const; // empty for WAV, CDA and Other

    // The six items the run requires, in the order they are tested, each with the number
    // of the message that reports it missing.
    struct Required
    {
        const char *item;
        int message;
    };
    static const Required RequiredItems[6];
};

struct ProgramCall
{
    QString program;
    QStringList arguments;
};

// The decoder's command for a file of the given type, or none (WAV, CDA, Other). The
// arguments are those of the Windows decoders, one list entry per part.
std::optional<ProgramCall> decoderCall(const ProgramFolder &folder, EntryType type,
                                       const QString &file);
ProgramCall analyzerCall(const ProgramFolder &folder, const QString &wav);

// "CDDA" if the line contains it, else "MPEG" if it contains that, else "ERROR"
// (case-sensitive).
QString VerdictWord(const QString &line);
// The whole number between the last blank before the first "%" and that "%"; -1 when the
// line has no "%", no blank before it, or no whole number there.
int ExtractPercent(const QString &line);
// Messages 130 to 133.
QString TranslateVerdict(const QString &line, const MessageList &messages);
// Drops the trailing empty lines of output and returns its last line (empty when none).
QString takeVerdictLine(QStringList &output);

struct Verdict
{
    QString line;
    QString word;
    int percent = -1;
};

class EntryCheck
{
public:
    using EventLog = std::function<void(const QString &)>;

    EntryCheck(const ProgramFolder &folder, const MessageList &messages, RunLogs &logs,
               ProgramWait &wait, EventLog logEvent);

    quint8 priority = 4; // OpPriority for the programs started

    // The head lines of a file entry and, for APE, FLAC, SHN and PAC, the decoder run.
    // Returns the WAV file to analyse (which may not exist); empty when the type has no
    // decoder (Other), which then fails as an extraction. Not for CD tracks.
    QString decode(int position, const QString &entry, EntryType type);

    // The result test: true when wav is a file (a decoded entry gets message 56); false
    // writes the extraction failure lines (message 61) and the per-folder ERROR line.
    bool testResult(const QString &wav, EntryType type, const QString &name, int folderNumber);

    // Runs the analyzer on wav. The run makes its abort test before reading the verdict.
    void analyse(const QString &wav);
    // Reads the verdict from the analyzer's output and writes the conclusion lines.
    Verdict reportVerdict(const QString &name, int folderNumber);

    // Deletes "temp.wav" (a read-only file too). True when it could not be deleted; unless
    // quiet, the deletion or its failure is reported.
    bool DeleteTempWav(bool quiet);

private:
    void runProgram(const ProgramCall &call);

    const ProgramFolder &m_folder;
    const MessageList &m_messages;
    RunLogs &m_logs;
    ProgramWait &m_wait;
    EventLog m_logEvent;
};
