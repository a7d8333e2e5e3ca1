/*
 * Takes one entry from its file name to a verdict: the extension picks a decoder, the decoder
 * writes the temporary WAV, the analyzer reads the WAV, and its last non-empty output line is
 * turned into the verdict. The steps build on each other in the order decode, testResult, analyse,
 * reportVerdict, handing on first a path, then a file, then the output held in the shared
 * ProgramWait. A failed step throws nothing here; it shows as a missing file or an ERROR verdict
 * and is written to both the event log and RunLogs.
 */
#include "EntryCheck.h"

#include "APEThread.h"
#include "LocalFile.h"
#include "LocalPath.h"
#include "MessageList.h"
#include "RunLogs.h"


#include <sys/stat.h>

namespace {

// Through the exact bytes of the name, so names that are not UTF-8 are found too.
bool isFile(const QString &path)
{
    struct stat st;
    // stat follows symbolic links, so a link to a regular file counts, while a folder, a FIFO or
    // an empty path does not.
    return !path.isEmpty() && ::stat(LocalPath::encode(path).constData(), &st) == 0 &&
           S_ISREG(st.st_mode);
}

// A relative name that begins with "-" would be taken for an option by the analyzer; the
// same file through "./" is taken as a file.
QString notAnOption(const QString &path)
{
    return path.startsWith(u'-') ? QStringLiteral("./") + path : path;
}

QString indented(const QString &text)
{
    return QStringLiteral("  ") + text;
}

} // namespace

EntryType entryTypeOf(const QString &entry)
{
    // Only the part after the last slash is searched, so "/music.ape/track" is Other, and
    // "a.wav.flac" goes by its last dot and is FLAC.
    const QString name = entry.mid(entry.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return EntryType::Other;
    static const struct
    {
        const char16_t *ext;
        EntryType type;
    } types[] = {{u"WAV", EntryType::WAV}, {u"APE", EntryType::APE},
                 {u"FLAC", EntryType::FLAC}, {u"SHN", EntryType::SHN},
                 {u"PAC", EntryType::PAC}, {u"CDA", EntryType::CDA}};
    const QStringView ext = QStringView(name).mid(dot + 1);
    for (const auto &t : types) {
        if (ext.compare(QStringView(t.ext), Qt::CaseInsensitive) == 0)
            return t.type;
    }
    return EntryType::Other;
}

// The program paths are spelled out again in analyzer() and decoderFor(), so a program that moves
// has to be changed in both places.
const ProgramFolder::Required ProgramFolder::RequiredItems[6] = {
    {"CDRip3.dll", 19},
    {"Codecs/APE/MAC.EXE", 20},
    {"Codecs/FLAC/FLAC.EXE", 21},
    {"Codecs/SHN/Shortn32.EXE", 22},
    {"Codecs/LPAC/lpac.exe", 23},
    {"Codecs/Analyzer/auCDtect.exe", 24},
};

ProgramFolder::ProgramFolder(const QString &appDir) : AppDir(appDir)
{
    if (!AppDir.endsWith(u'/'))
        AppDir += u'/';
}

QString ProgramFolder::analyzer() const
{
    return item(QStringLiteral("Codecs/Analyzer/auCDtect.exe"));
}

QString ProgramFolder::tempWav() const
{
    return item(QStringLiteral("temp.wav"));
}

QString ProgramFolder::decoderFor(EntryType type) const
{
    switch (type) {
    case EntryType::APE:
        return item(QStringLiteral("Codecs/APE/MAC.EXE"));
    case EntryType::FLAC:
        return item(QStringLiteral("Codecs/FLAC/FLAC.EXE"));
    case EntryType::SHN:
        return item(QStringLiteral("Codecs/SHN/Shortn32.EXE"));
    case EntryType::PAC:
        return item(QStringLiteral("Codecs/LPAC/lpac.exe"));
    default:
        return {};
    }
}

std::optional<ProgramCall> decoderCall(const ProgramFolder &folder, EntryType type,
                                       const QString &file)
{
    const QString program = folder.decoderFor(type);
    const QString temp = folder.tempWav();
    switch (type) {
    case EntryType::APE:
        return ProgramCall{program, {file, temp, QStringLiteral("-d")}};
    case EntryType::FLAC:
        return ProgramCall{program,
                           {file, QStringLiteral("-d"), QStringLiteral("--output-name=") + temp}};
    case EntryType::SHN:
    case EntryType::PAC:
        return ProgramCall{program, {QStringLiteral("-x"), file, temp}};
    default:
        // WAV, CDA and Other have no decoder. decode() turns this into an empty path, which
        // testResult() then reports as a failed extraction.
        return std::nullopt;
    }
}

ProgramCall analyzerCall(const ProgramFolder &folder, const QString &wav)
{
    return {folder.analyzer(), {QStringLiteral("-mS0"), notAnOption(wav)}};
}

// CDDA is tested before MPEG here and in TranslateVerdict, so the logged word and the translated
// message agree even for a line holding both.
QString VerdictWord(const QString &line)
{
    if (line.contains(u"CDDA"))
        return QStringLiteral("CDDA");
    if (line.contains(u"MPEG"))
        return QStringLiteral("MPEG");
    return QStringLiteral("ERROR");
}

// Reads the whole number between the first "%" and the last space before it: in "CDDA 99%" the "%"
// is at 7 and the space at 4, so two characters from 5 give 99. Without a "%", without a space
// before it, or with text such as "99.5" that is no integer, the result is -1.
int ExtractPercent(const QString &line)
{
    const qsizetype p = line.indexOf(u'%');
    if (p < 0)
        return -1;
    const qsizetype b = line.lastIndexOf(u' ', p);
    if (b < 0)
        return -1;
    bool ok = false;
    const int value = QStringView(line).mid(b + 1, p - b - 1).toInt(&ok);
    return ok ? value : -1;
}

QString TranslateVerdict(const QString &line, const MessageList &messages)
{
    if (line.contains(u"CDDA"))
        return messages.Format(130, {ExtractPercent(line)});
    if (line.contains(u"MPEG"))
        return messages.Format(131, {ExtractPercent(line)});
    if (line.contains(u"Could not qualify"))
        return messages.CustomMsg(132);
    return messages.CustomMsg(133);
}

// Trailing empty lines are removed from the caller's list itself, while the line returned stays in
// it. Output without text gives an empty string, which VerdictWord reads as ERROR.
QString takeVerdictLine(QStringList &output)
{
    while (!output.isEmpty() && output.last().isEmpty())
        output.removeLast();
    return output.isEmpty() ? QString() : output.last();
}

EntryCheck::EntryCheck(const ProgramFolder &folder, const MessageList &messages, RunLogs &logs,
                       ProgramWait &wait, EventLog logEvent)
    : m_folder(folder), m_messages(messages), m_logs(logs), m_wait(wait),
      m_logEvent(std::move(logEvent))
{
}

// A failed start is logged but not returned, so decode() still hands back the temporary path and
// testResult() notices that no file is there.
void EntryCheck::runProgram(const ProgramCall &call)
{
    m_wait.run(call.program, call.arguments, priority);
    const QString error = m_wait.startError();
    if (!error.isEmpty()) {
        // The user learns why nothing came of this entry.
        m_logEvent(indented(error));
        m_logs.programFailed(error);
    }
}

// The returned path is no promise that the file exists. A WAV entry comes back as its own path, so
// the user's file is analysed in place; a decoded one comes back as the temporary file.
QString EntryCheck::decode(int position, const QString &entry, EntryType type)
{
    m_logEvent(m_messages.CustomMsg(53) + u' ' + entry);
    m_logs.entryStarted(position, entry);
    if (type == EntryType::WAV)
        return entry;
    // Only a regular file is decoded: a FIFO, a device or a folder named like audio, however
    // it was queued, would hold a decoder for ever. The entry ends as an extraction error.
    if (!isFile(entry))
        return {};
    const std::optional<ProgramCall> call = decoderCall(m_folder, type, entry);
    if (!call)
        return {};
    // A file left by an earlier run must not pass for this entry's decode.
    LocalFile::remove(m_folder.tempWav());
    runProgram(*call);
    m_wait.ConsoleOutput().clear(); // a decoder's output is never read
    return m_folder.tempWav();
}

bool EntryCheck::testResult(const QString &wav, EntryType type, const QString &name,
                            int folderNumber)
{
    // Presence is the whole test; the decoder's exit code plays no part. WAV and CDA entries skip
    // the extraction message because no decoder ran for them.
    if (isFile(wav)) {
        if (type != EntryType::WAV && type != EntryType::CDA) {
            m_logEvent(indented(m_messages.CustomMsg(56)));
            m_logs.extracted();
        }
        return true;
    }
    m_logEvent(indented(m_messages.CustomMsg(61)));
    m_logEvent(QString());
    m_logs.extractionFailed(name, folderNumber);
    return false;
}

void EntryCheck::analyse(const QString &wav)
{
    runProgram(analyzerCall(m_folder, wav));
}

Verdict EntryCheck::reportVerdict(const QString &name, int folderNumber)
{
    Verdict v;
    v.line = takeVerdictLine(m_wait.ConsoleOutput());
    v.word = VerdictWord(v.line);
    // An ERROR line gets -1 even if it happens to contain a percentage, so a number is kept only
    // beside CDDA or MPEG.
    v.percent = v.word == u"ERROR" ? -1 : ExtractPercent(v.line);
    const QString translated = TranslateVerdict(v.line, m_messages);
    m_logEvent(indented(m_messages.CustomMsg(57) + u' ' + translated));
    m_logs.verdict(translated, name, v.word, v.percent, folderNumber);
    return v;
}

// The result is true when the file could not be deleted, not when it was. With quiet set the
// result is the same but nothing is logged.
bool EntryCheck::DeleteTempWav(bool quiet)
{
    const QString temp = m_folder.tempWav();
    // By its bytes, as the program folder's name need not be UTF-8.
    const QByteArray native = LocalPath::encode(temp);
    struct stat st;
    // Adds the owner's write bit and keeps the others, so mode 0444 becomes 0644 before the
    // removal is tried.
    if (::stat(native.constData(), &st) == 0)
        ::chmod(native.constData(), st.st_mode | S_IWUSR);
    // A file that is gone already leaves nothing behind: that counts as deleted.
    const bool deleted = LocalFile::remove(temp);
    if (quiet)
        return !deleted;
    if (deleted) {
        m_logs.tempDeleted();
        return false;
    }
    m_logEvent(m_messages.CustomMsg(1));
    m_logs.tempNotDeleted();
    return true;
}
