#include "CheckRun.h"

#include "FolderScan.h"
#include "LocalPath.h"
#include "MessageList.h"
#include "Options.h"
#include "ProgressTexts.h"
#include "Queue.h"
#include "QueueEntry.h"
#include "QueueRules.h"
#include "RunLogWriter.h"
#include "RunLogs.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <atomic>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool exists(const QString &path)
{
    struct stat st;
    return ::stat(LocalPath::encode(path).constData(), &st) == 0;
}

// The text after an entry's folder part: a file's name, or "5.cda" for a CD track.
QString afterFolder(const QString &entry)
{
    return entry.mid(entryFolderPart(entry).size());
}

// Drive and track of a CD track entry ("0:5.cda"); false for anything else, such as a
// ".cda" file on disk. A track part that is no whole number gives 0, which the rip turns
// away as a bad track number.
bool trackNumbers(const QString &entry, int &drive, int &track)
{
    if (entryKind(entry) != EntryKind::CdTrack || entry.contains(u'/'))
        return false;
    const qsizetype colon = entry.indexOf(u':');
    if (colon <= 0)
        return false;
    bool ok = false;
    drive = entry.left(colon).toInt(&ok);
    const qsizetype dot = entry.indexOf(u'.', colon + 1);
    track = qMax(0, entry.mid(colon + 1, dot - colon - 1).toInt());
    return ok && drive >= 0;
}

} // namespace

CheckRun::CheckRun(RunHost &host, Options &options, Queue &queue, const MessageList &messages,
                   RunLogs &logs, const QString &appDir, const QString &versionText)
    : m_host(host), m_options(options), m_queue(queue), m_messages(messages), m_logs(logs),
      m_folder(appDir), m_versionText(versionText),
      m_check(m_folder, messages, logs, m_wait, [this](const QString &t) { logEvent(t); }),
      m_results([this](const QString &text, ItemKind kind) { m_host.addResult(LocalPath::display(text), kind); })
{
    m_wait.onWait = [this](bool waiting) { m_host.setWaitingActive(waiting); };
}

CheckRun::~CheckRun() = default;

QString CheckRun::msg(int n) const
{
    return m_messages.CustomMsg(n);
}

QString CheckRun::Timer1Timer() const
{
    return durationText(StartTime, QDateTime::currentDateTime());
}

void CheckRun::requestAbort(std::function<void()> whenEnded)
{
    if (!Running) {
        if (whenEnded)
            whenEnded();
        return;
    }
    if (whenEnded)
        m_whenEnded.push_back(std::move(whenEnded));
    if (!AbortReq)
        abortRequest();
}

void CheckRun::StartBtnClick()
{
    if (Running) {
        if (!AbortReq)
            abortRequest();
        return;
    }
    run();
}

// A: the abort request, made while the run waits further down the stack.
void CheckRun::abortRequest()
{
    AbortReq = true;
    if (m_scan) {
        m_scan->requestStop(); // the scan reports it (message 29)
        return;
    }
    logEvent(QString());
    m_host.setStartCaption(msg(15));
    m_host.setStartEnabled(false);
    m_host.setStatus(QString());
    m_host.stopTimer();
    if (!CurFile.isEmpty())
        m_queue.insertDisplay(0, rebuiltDisplayText(CurFile));
    if (m_rip && m_rip->ripInProgress()) {
        m_rip->requestAbort();
    } else if (AnalyzerRunning) {
        logEvent(msg(16));
        // This run's analyzer alone, by its process (and group) id: nothing else is ever
        // signalled.
        m_wait.terminateProgram(m_killGrace);
    } else {
        logEvent(msg(17));
        // A decoder is left to finish, for a while: one that reads a file without end, or
        // hangs, is ended by its process id like the analyzer, and the entry ends as an
        // abort after its decode.
        m_wait.terminateProgramAfter(m_decoderGrace, m_killGrace,
                                     [this] { logEvent(msg(16)); });
    }
}

void CheckRun::run()
{
    // B.1
    m_host.clearEventLog();
    m_host.clearResults();
    m_results.clear();
    if (!startConditions())
        return;

    // B.4
    m_host.setControlsEnabled(false);
    m_wait.ConsoleOutput().clear();
    FileCount = 0;
    ResultsLogOpen = false;
    Running = true;
    AbortReq = false;
    AnalyzerRunning = false;
    CurFile.clear();
    m_host.setStartCaption(msg(25));
    if (!m_options.LastDir.isEmpty() && !m_options.LastDir.endsWith(u'/'))
        m_options.LastDir += u'/';

    try {
        if (!scanQueue(m_entries))
            return;
        // B.7: the queue is rebuilt from the run's entries.
        m_host.clearEventLog();
        QStringList displays;
        for (const QString &e : std::as_const(m_entries))
            displays << rebuiltDisplayText(e);
        m_queue.setEntries(displays, m_entries);
        FileCount = int(m_entries.size());
        // B.8
        if (FileCount == 0) {
            refuse(30, true);
            return;
        }
        // B.10: results.log, and a program folder the run can write its work file into.
        if (::access(LocalPath::encode(m_folder.AppDir).constData(), W_OK) != 0 ||
            !m_logs.openResultsLog()) {
            refuse(33, false);
            return;
        }
        beginLoop();
        for (int i = 0; i < FileCount; ++i) {
            if (!checkEntry(i))
                break;
        }
    } catch (const std::exception &e) {
        // Whatever fails inside, the run ends through its finish with the controls back.
        logEvent(QString::fromLocal8Bit(e.what()));
        if (!ResultsLogOpen) {
            refuse(-1, true);
            return;
        }
    }
    if (Running)
        finish();
}

// B.2 and B.3: nothing has changed yet when these refuse.
bool CheckRun::startConditions()
{
    if (!m_options.OpAudioAPE && !m_options.OpAudioFLAC && !m_options.OpAudioWAV &&
        !m_options.OpAudioSHN && !m_options.OpAudioPAC) {
        logEvent(msg(18));
        return false;
    }
    for (const ProgramFolder::Required &r : ProgramFolder::RequiredItems) {
        if (!exists(m_folder.item(QString::fromLatin1(r.item)))) {
            logEvent(msg(r.message));
            return false;
        }
    }
    return true;
}

// B.6: folders are searched, every other entry is taken as it is.
bool CheckRun::scanQueue(QStringList &entries)
{
    QStringList masks;
    const std::pair<bool, const char *> types[] = {{m_options.OpAudioAPE, "*.ape"},
                                                   {m_options.OpAudioFLAC, "*.flac"},
                                                   {m_options.OpAudioWAV, "*.wav"},
                                                   {m_options.OpAudioSHN, "*.shn"},
                                                   {m_options.OpAudioPAC, "*.pac"}};
    for (const auto &[on, mask] : types) {
        if (on)
            masks << QString::fromLatin1(mask);
    }
    logEvent(msg(26));
    entries.clear();
    const QStringList queued = m_queue.QueuePaths();
    for (const QString &entry : queued) {
        if (entryKind(entry) != EntryKind::Folder) {
            entries << entry;
            continue;
        }
        FolderScan scan(masks, m_options.OpCheckSubDirs);
        QStringList found;
        const bool ok = searchFolder(scan, entry, found);
        if (AbortReq) {
            refuse(29, true);
            return false;
        }
        if (!ok) {
            refuse(27, false);
            return false;
        }
        entries += m_options.OpOnlySmallest ? applySmallestFileRule(found) : found;
    }
    return true;
}

// The search runs on a worker thread while the window stays responsive; an abort click
// meanwhile stops it.
bool CheckRun::searchFolder(FolderScan &scan, const QString &folder, QStringList &found)
{
    struct Shared
    {
        std::atomic<bool> done{false};
        QEventLoop *loop = nullptr;
    };
    auto shared = std::make_shared<Shared>();
    bool ok = false;
    m_scan = &scan;
    std::thread worker([&, shared] {
        ok = scan.search(folder, found);
        shared->done.store(true, std::memory_order_release);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [shared] {
                if (shared->loop)
                    shared->loop->quit();
            },
            Qt::QueuedConnection);
    });
    m_host.setWaitingActive(true);
    QEventLoop loop;
    while (!shared->done.load(std::memory_order_acquire)) {
        shared->loop = &loop;
        const int rc = loop.exec();
        shared->loop = nullptr;
        if (rc == -1) // the application quits: no loop runs any more
            break;
    }
    worker.join();
    m_host.setWaitingActive(false);
    m_scan = nullptr;
    return ok;
}

// The refusals after the run has begun (B.6, B.8, B.10); message -1 only restores.
void CheckRun::refuse(int message, bool clearAbort)
{
    if (message >= 0)
        logEvent(msg(message));
    m_host.setStartCaption(msg(28));
    m_host.setStartEnabled(true);
    m_host.setControlsEnabled(true);
    Running = false;
    if (clearAbort)
        AbortReq = false;
    AnalyzerRunning = false;
    CurFile.clear();
    const auto callbacks = std::exchange(m_whenEnded, {});
    for (const auto &f : callbacks)
        f();
}

// B.9 and B.11
void CheckRun::beginLoop()
{
    const QString foundText = m_messages.Format(FileCount == 1 ? 31 : 32, {FileCount});
    m_results.clear();
    ResultsLogOpen = true;
    StartTime = QDateTime::currentDateTime();
    logEvent(msg(34) + u' ' + clockText(StartTime.time()));
    m_logs.runStarted(StartTime, FileCount);
    m_host.startTimer();
    logEvent(foundText);
    logEvent(QString());
    m_position = 0;
    m_host.setProgress(0, 2 * FileCount);
    m_host.setProgressVisible(true);
    m_host.setWaitingEnabled(true);
    m_previousDirectory.clear();
    m_lastOfFolder.clear();
    for (int i = 0; i < FileCount; ++i)
        m_lastOfFolder.insert(entryFolderPart(m_entries.at(i)), i);
    m_initialCount = FileCount;
    m_lastWasWav = false;
    m_check.priority = m_options.OpPriority;
    showStatus();
    reportLogErrors();
}

void CheckRun::showStatus()
{
    const qint64 elapsed = StartTime.msecsTo(QDateTime::currentDateTime());
    m_host.setStatus(statusText(int(m_queue.QueueList().size()), m_initialCount, elapsed, m_messages));
}

void CheckRun::advance(bool trayShare)
{
    ++m_position;
    m_host.setProgress(m_position, 2 * FileCount);
    if (trayShare)
        m_host.setTrayHint(trayShareText(m_position * 100.0 / (2 * FileCount)));
}

void CheckRun::reportLogErrors()
{
    // The logs give each failure once: results.log once, a folder's log once for that
    // folder. The run itself goes on.
    for (QString error = m_logs.takeError(); !error.isEmpty(); error = m_logs.takeError())
        logEvent(error);
}

// C: one entry, from its head to its deletion.
bool CheckRun::checkEntry(int i)
{
    const QString e = m_entries.at(i);
    m_host.setTrayHint(trayShareText(i * 100.0 / FileCount));
    CurFile = e;
    m_queue.removeFirstDisplay();
    m_wait.ConsoleOutput().clear();

    const QString folder = entryFolderPart(e);
    if (folder != m_previousDirectory) {
        const QStringList lines = m_logs.folderChanged(folder, m_results.IsKnownDirectory(folder));
        for (const QString &line : lines)
            logEvent(line);
        m_results.takeSlot(folder);
    }

    const EntryType type = entryTypeOf(e);
    int drive = 0, track = 0;
    const bool isTrack = type == EntryType::CDA && trackNumbers(e, drive, track);
    m_lastWasWav = type == EntryType::WAV;
    QString wav;
    if (isTrack && m_rip) {
        const QString name = m_rip->driveName(drive);
        logEvent(m_messages.Format(38, {track, name}));
        m_logs.trackStarted(i + 1, track, name);
        const int code = m_rip->RipCDTrack(track, drive);
        const QString text = QStringLiteral("  ") + msg(41 + qBound(0, code, 11));
        logEvent(text);
        m_logs.trackRipped(code, msg(41 + qBound(0, code, 11))); // the log indents it
        if (code != 0) {
            if (!AbortReq)
                m_queue.insertDisplay(0, rebuiltDisplayText(e));
            AbortReq = true;
        } else {
            wav = m_folder.tempWav();
        }
    } else {
        // A ".cda" file, a track with no CD part, or an unknown kind: no decoder, so the
        // entry ends as an extraction failure below.
        wav = m_check.decode(i + 1, e, type == EntryType::CDA ? EntryType::Other : type);
    }
    reportLogErrors();

    if (AbortReq) { // C.5
        abortEnd(false);
        return false;
    }

    const DirectorySlot *slot = m_results.slot(folder);
    const int folderNumber = (slot ? slot->TotalCount : 0) + 1;
    const QString name = afterFolder(e);
    if (!m_check.testResult(wav, isTrack ? EntryType::CDA : type, name, folderNumber)) {
        m_results.RecordResult(msg(6), folder, name);
        entryDone(i);
        return true;
    }

    advance(true);
    AnalyzerRunning = true;
    m_check.analyse(wav);
    AnalyzerRunning = false;
    if (AbortReq) { // C.6 d
        abortEnd(true);
        return false;
    }
    const Verdict v = m_check.reportVerdict(name, folderNumber);
    m_results.RecordResult(v.line, folder,
                           isTrack ? QStringLiteral("track") + QString::number(track) : name);
    entryDone(i);
    logEvent(QString());
    if (type == EntryType::WAV) {
        m_logs.wavEntryEnded();
        reportLogErrors();
        return true;
    }
    const bool undeletable = m_check.DeleteTempWav(false);
    reportLogErrors();
    return !undeletable;
}

// C.6 f to h (and the failed extraction's b and c).
void CheckRun::entryDone(int i)
{
    m_queue.removeFirstPath();
    m_host.repaint();
    advance(false);
    showStatus();
    folderEnd(i);
    m_previousDirectory = entryFolderPart(m_entries.at(i));
    reportLogErrors();
}

// The folder-end test: the entry is the last of its folder in the run's list.
void CheckRun::folderEnd(int i)
{
    const QString folder = entryFolderPart(m_entries.at(i));
    if (m_lastOfFolder.value(folder, -1) != i)
        return;
    const QString p = m_results.albumPercent(folder);
    if (!p.isEmpty()) {
        logEvent(QString());
        const bool cd = m_entries.at(i).right(4).compare(u".cda", Qt::CaseInsensitive) == 0;
        if (cd) {
            logEvent(m_messages.Format(59, {p + u'%'}));
            m_results.AddAlbumHeader(msg(60) + QStringLiteral(" (CD): ") + p + QStringLiteral("% CDDA"));
        } else {
            const QString name = ShortenPath(folder, 1, false);
            logEvent(m_messages.Format(58, {LocalPath::display(name), p + u'%'}));
            m_results.AddAlbumHeader(msg(60) + QStringLiteral(" (") + LocalPath::display(name) +
                                     QStringLiteral("): ") + p + QStringLiteral("% CDDA"));
        }
    }
    const DirectorySlot *slot = m_results.slot(folder);
    m_logs.folderEnded(folder, p, slot ? slot->Summary : QString());
}

// D
void CheckRun::abortEnd(bool fromAnalyzer)
{
    if (fromAnalyzer)
        AnalyzerRunning = false;
    if (!m_lastWasWav)
        m_check.DeleteTempWav(true);
    logEvent(msg(54));
    m_logs.aborted();
    reportLogErrors();
}

// E
void CheckRun::finish()
{
    if (!m_lastWasWav)
        m_check.DeleteTempWav(true);
    EndTime = QDateTime::currentDateTime();
    logEvent(msg(62) + u' ' + clockText(EndTime.time()) + QStringLiteral(" (") + msg(63) + u' ' +
             durationText(StartTime, EndTime) + u')');
    m_logs.finished(StartTime, EndTime);
    reportLogErrors();
    m_host.setStartCaption(msg(28));
    m_host.setControlsEnabled(true);
    m_host.setWaitingActive(false);
    m_host.setWaitingEnabled(false);
    m_host.setProgressVisible(false);
    ResultsLogOpen = false;
    AbortReq = false;
    Running = false;
    AnalyzerRunning = false;
    CurFile.clear();
    m_host.stopTimer();
    m_host.setTrayHint(QStringLiteral("Kestrelmarch [100%]"));
    if (m_host.shutdownTicked()) {
        m_host.showShutdownCountdown();
    } else {
        if (m_host.inTray())
            m_host.showTrayBalloon(QStringLiteral("Kestrelmarch ") + m_versionText, msg(64), 5000);
        m_host.setTrayHint(QStringLiteral("Kestrelmarch ") + m_versionText);
    }
    const auto callbacks = std::exchange(m_whenEnded, {});
    for (const auto &f : callbacks)
        f();
}
