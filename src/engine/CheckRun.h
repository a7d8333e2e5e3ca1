#pragma once
// The check run: START turns the queue into a flat list of files and CD tracks, checks
// every entry in turn (decoder, analyzer, verdict) and reports each verdict; a second click
// while it runs is the abort request. The whole run happens inside StartBtnClick on the
// main thread; it handles window messages only while it waits for an outside program, a
// folder search or a rip. It talks to the window only through RunHost.

#include "APEThread.h"
#include "EntryCheck.h"
#include "ResultsList.h"
#include "RunControl.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class FolderScan;
class MessageList;
class Queue;
class RunLogs;
struct Options;

// What the run needs of the main window. Every change that must be seen at once (the
// START caption, the status line, the progress bars) is repainted by the host as it is
// made, since the run handles no messages between its waits.
class RunHost
{
public:
    virtual ~RunHost() = default;

    // The event log `List`: a line appended and scrolled to; the whole log emptied.
    virtual void LogEvent(const QString &text) = 0;
    virtual void clearEventLog() = 0;
    // The results list `SumList`: emptied at a start; a line of the given colour kind.
    virtual void clearResults() = 0;
    virtual void addResult(const QString &text, ItemKind kind) = 0;

    // DisableControls (false) and EnableControls (true): the buttons the run names and the
    // drop target. Enabling includes StartBtn; disabling leaves it alone.
    virtual void setControlsEnabled(bool enabled) = 0;
    virtual void setStartCaption(const QString &caption) = 0;
    virtual void setStartEnabled(bool enabled) = 0;

    virtual void setStatus(const QString &text) = 0; // StatusLabel
    // Timer1 and TimerLabel: the timer ticks into CheckRun::Timer1Timer; stopping it also
    // empties the label.
    virtual void startTimer() = 0;
    virtual void stopTimer() = 0;
    // The run's progress bar PB.
    virtual void setProgress(int position, int maximum) = 0;
    virtual void setProgressVisible(bool visible) = 0;
    // WaitingPB: enabled for the run (shown), and moving while the run waits for an
    // outside program.
    virtual void setWaitingEnabled(bool enabled) = 0;
    virtual void setWaitingActive(bool active) = 0;
    // The whole main window after each entry.
    virtual void repaint() = 0;

    virtual void setTrayHint(const QString &text) = 0;
    // The program sits in the tray with its icon shown.
    virtual bool inTray() const = 0;
    virtual void showTrayBalloon(const QString &title, const QString &text, int msecs) = 0;
    // ShutdownCB is ticked / show the countdown window, not modal, with its timer running.
    virtual bool shutdownTicked() const = 0;
    virtual void showShutdownCountdown() = 0;
};

// A host that shows nothing, for runs without a window; override what you want to see.
class NullRunHost : public RunHost
{
public:
    void LogEvent(const QString &) override {}
    void clearEventLog() override {}
    void clearResults() override {}
    void addResult(const QString &, ItemKind) override {}
    void setControlsEnabled(bool) override {}
    void setStartCaption(const QString &) override {}
    void setStartEnabled(bool) override {}
    void setStatus(const QString &) override {}
    void startTimer() override {}
    void stopTimer() override {}
    void setProgress(int, int) override {}
    void setProgressVisible(bool) override {}
    void setWaitingEnabled(bool) override {}
    void setWaitingActive(bool) override {}
    void repaint() override {}
    void setTrayHint(const QString &) override {}
    bool inTray() const override { return false; }
    void showTrayBalloon(const QString &, const QString &, int) override {}
    bool shutdownTicked() const override { return false; }
    void showShutdownCountdown() override {}
};

// The CD track branch of the run: rips one track into the program folder's "temp.wav".
// Supplied by the CD part; without one, CD track entries end as extraction failures.
class TrackRip
{
public:
    virtual ~TrackRip() = default;
    // The drive's display name for the entry heads.
    virtual QString driveName(int drive) = 0;
    // Rips track t of drive d; returns 0 (ripped) to 11, the run's messages 41 + code.
    // Between chunks it lets the window handle its messages (an abort click included).
    virtual int RipCDTrack(int track, int drive) = 0;
    virtual bool ripInProgress() const = 0;
    // The abort click during a rip: stop after the current chunk, rip bar to 0.
    virtual void requestAbort() = 0;
};

class CheckRun : public RunControl
{
public:
    CheckRun(RunHost &host, Options &options, Queue &queue, const MessageList &messages,
             RunLogs &logs, const QString &appDir, const QString &versionText);
    ~CheckRun() override;

    void setTrackRip(TrackRip *rip) { m_rip = rip; }
    // How long an analyzer or decoder gets to end after SIGTERM before it is killed.
    void setKillGrace(int msecs) { m_killGrace = msecs; }
    // How long a decoder may go on after an abort request before it is ended.
    void setDecoderGrace(int msecs) { m_decoderGrace = msecs; }

    // The click on START: with a run in progress the abort request, otherwise a whole run,
    // which returns when it has ended.
    void StartBtnClick();
    // Timer1's tick: the elapsed time for TimerLabel, "h:nn.ss".
    QString Timer1Timer() const;

    // RunControl
    bool runInProgress() const override { return Running; }
    void requestAbort(std::function<void()> whenEnded) override;

    // Run state.
    bool Running = false;
    bool AbortReq = false;
    bool AnalyzerRunning = false;
    bool ResultsLogOpen = false;
    int FileCount = 0;
    QDateTime StartTime;
    QDateTime EndTime;
    QString CurFile;

    const ResultsList &results() const { return m_results; }
    const ProgramFolder &programFolder() const { return m_folder; }

private:
    enum class Ending { Finished, Aborted };

    void abortRequest();
    void run();
    bool startConditions();
    bool scanQueue(QStringList &entries);
    bool searchFolder(FolderScan &scan, const QString &folder, QStringList &found);
    void refuse(int message, bool clearAbort);
    void beginLoop();
    // One entry; false ends the loop (abort or an undeletable temporary file).
    bool checkEntry(int i);
    QString ripTrack(int position, const QString &entry, bool &failed);
    void entryDone(int i);
    void folderEnd(int i);
    void abortEnd(bool fromAnalyzer);
    void finish();
    void showStatus();
    void advance(bool trayShare);
    void reportLogErrors();
    void logEvent(const QString &text) { m_host.LogEvent(text); }
    QString msg(int n) const;

    RunHost &m_host;
    Options &m_options;
    Queue &m_queue;
    const MessageList &m_messages;
    RunLogs &m_logs;
    ProgramFolder m_folder;
    QString m_versionText;
    TrackRip *m_rip = nullptr;
    int m_killGrace = 2000;
    int m_decoderGrace = 5000;

    ProgramWait m_wait;
    EntryCheck m_check;
    ResultsList m_results;

    // Working data of one run.
    QStringList m_entries; // RunEntries
    int m_initialCount = 0;
    QString m_previousDirectory;
    QHash<QString, int> m_lastOfFolder; // each folder's last position in m_entries
    int m_position = 0; // PB
    FolderScan *m_scan = nullptr; // the folder search in progress
    bool m_lastWasWav = false;
    std::vector<std::function<void()>> m_whenEnded;
};
