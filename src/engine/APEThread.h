#pragma once
// The worker threads that run one outside program for the check run, and the run's wait
// for them. For every program the main thread starts an APEDecode, which starts a TAPEThr
// at the priority of the options and waits for it; TAPEThr runs RunConsoleApp and then
// sets DecodeDone. Meanwhile the main thread runs a nested event loop (window messages
// keep being handled, an abort click included) that the worker wakes with a queued call,
// so the wait never spins.

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class ConsoleProcess;
class QEventLoop;

// What the main thread and the worker of one program share. The main thread writes
// ExePath, ExeArgs and OpPriority and clears DecodeDone before the worker exists, and
// reads ConsoleOutput and StartError only after it has seen DecodeDone set (acquire);
// the worker sets DecodeDone (release) as the last thing it does with them.
struct DecodeHandshake
{
    QString ExePath;
    QStringList ExeArgs;
    std::atomic<bool> DecodeDone{true};
    QStringList ConsoleOutput;
    // The runner's error text when the program could not be started; empty otherwise.
    QString StartError;
    quint8 OpPriority = 4;

    // The running program, for ending exactly it on an abort; an abort that comes before
    // the program has started ends it as soon as it has.
    std::mutex processMutex;
    std::shared_ptr<ConsoleProcess> process;
    int terminateGrace = -1; // >= 0: ending was requested

    // Main thread only: the nested loop of the wait in progress.
    QEventLoop *loop = nullptr;
};

// Runs the program of the handshake and sets DecodeDone on every end, a failed start
// included. Each worker holds the handshake, so none frees memory another still reads.
class TAPEThr
{
public:
    static void Execute(const std::shared_ptr<DecodeHandshake> &handshake);
};

// Starts a TAPEThr at the priority of OpPriority and waits for it; both threads end by
// themselves. start returns at once.
class APEDecode
{
public:
    static void start(const std::shared_ptr<DecodeHandshake> &handshake);
    static void Execute(const std::shared_ptr<DecodeHandshake> &handshake);
};

// The run's side of the handshake: one outside program at a time.
class ProgramWait
{
public:
    ProgramWait();

    DecodeHandshake &handshake() { return *m_hs; }
    QStringList &ConsoleOutput() { return m_hs->ConsoleOutput; }
    QString startError() const { return m_hs->StartError; }
    bool running() const { return !m_hs->DecodeDone.load(std::memory_order_acquire); }

    // Called with true when a wait begins and false when it ends (the busy indicator).
    std::function<void(bool)> onWait;

    // Sets ExePath and ExeArgs, clears DecodeDone, starts the worker and handles window
    // messages in a nested event loop until DecodeDone is set. A modal window opened
    // meanwhile holds the wait until it closes.
    void run(const QString &program, const QStringList &arguments, quint8 priority);

    // Ends the program now running and what it started, by its process (and group) id
    // alone: SIGTERM, then SIGKILL after graceMs; a program still starting is ended once it
    // has started. False when no program is running.
    bool terminateProgram(int graceMs = 2000);
    // The same for the program now running, once delayMs have passed and only if it is
    // still running then (a later program is never hit); ending is called first. Timed
    // by the event loop of the thread that calls it, which the wait keeps running.
    void terminateProgramAfter(int delayMs, int graceMs, std::function<void()> ending);

private:
    static void terminate(DecodeHandshake &hs, int graceMs);

    std::shared_ptr<DecodeHandshake> m_hs;
};
