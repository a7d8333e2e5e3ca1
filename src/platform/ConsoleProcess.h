#pragma once
// One console program started by the check run: an argument list (never a shell, never a
// re-split text), its standard output on a pipe that only the child holds a write end of,
// standard input /dev/null, standard error discarded. The process is signalled only by its
// own id and only while it has not been reaped, so no other process can ever be hit.
//
// Nothing started here outlives this program or hangs it. Every program leads a process
// group of its own (what it starts in turn is in it) and gets SIGTERM from the system when
// this program ends, however it ends: programs are started by one thread that lives as long
// as the program, since the system sends that signal when the starting thread ends. A
// program is signalled as its group, and when it ends, whatever it left in its group is
// killed before it is reaped (its unreaped id still holds the group's, so no other group
// can be hit); endAll ends every group still there.
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <stdexcept>

// A system call of the start failed; the text names the call and carries the system's code.
class ConsoleProcessError : public std::runtime_error
{
public:
    explicit ConsoleProcessError(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

class ConsoleProcess : public std::enable_shared_from_this<ConsoleProcess>
{
public:
    // The exit code reported for a program still running after the wait (as on Windows).
    static constexpr quint32 StillActive = 259;

    // Starts program (a path to an executable file) with arguments in the caller's
    // environment and current folder; names reach the program byte for byte (LocalPath).
    // Throws ConsoleProcessError.
    static std::shared_ptr<ConsoleProcess> start(const QString &program,
                                                 const QStringList &arguments);
    ~ConsoleProcess();

    ConsoleProcess(const ConsoleProcess &) = delete;
    ConsoleProcess &operator=(const ConsoleProcess &) = delete;

    qint64 pid() const { return m_pid; }

    // Blocking read of the child's output: the number of bytes read, 0 at the end of the
    // output (every holder of the write end has closed it, or the program has ended and a
    // process outside its group still holds one after DrainMs), -1 on a read error.
    // Only one thread reads.
    qint64 read(char *buffer, qint64 size);

    // Waits at most msecs for the program to end. True when it has ended; its exit code is
    // then exitCode(). False leaves it running: it is reaped in the background once it
    // ends, never left as a zombie.
    bool waitForExit(int msecs);
    // The program's exit code; 128 + the signal number when a signal ended it;
    // StillActive while it runs.
    quint32 exitCode() const;

    // Ends this program and its group: SIGTERM now and, when it has not ended after graceMs,
    // SIGKILL. Returns at once; does nothing once the program has ended.
    void terminate(int graceMs);
    bool hasEnded() const;

    // Ends every program started here that has not been reaped, with its group: SIGTERM,
    // and SIGKILL to what is left after graceMs. For the end of this program.
    static void endAll(int graceMs);
    // Starts the thread that starts the programs, if it is not running yet. Call it from a
    // thread at the program's own priority (the main thread): the thread keeps the nice
    // value it is created with, and programs may only be given lower priorities than it.
    static void prepare();

    // How long the output is read after the program has ended.
    static constexpr int DrainMs = 2000;

    // The worker's nice value for the programs it starts, by the priority option
    // (1 idle ... 4 normal ... 7 time critical). Other values leave it unchanged.
    // Applies to the calling thread, and a program started from it gets the same value; a
    // raise that the system refuses leaves it as it was.
    static void setThreadPriority(int opPriority);
    // The nice value that setThreadPriority gives an option value (0 for values outside
    // 1 to 7, which leave the thread alone).
    static int niceValueFor(int opPriority);

private:
    ConsoleProcess() = default;
    bool reapIfEnded() const; // with the process lock held

    int m_readFd = -1;
    int m_pidFd = -1;
    qint64 m_pid = -1;
    // Reader thread only: the program has ended, and the output is read until then.
    bool m_ended = false;
    std::chrono::steady_clock::time_point m_drainEnd;
    // Guarded by the lock that also guards every signal sent and every reap.
    mutable bool m_reaped = false;
    mutable quint32 m_exitCode = StillActive;
};
