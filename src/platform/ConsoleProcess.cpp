#include "ConsoleProcess.h"

#include "LocalPath.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

QString systemError(const char *call, int code)
{
    return QStringLiteral("%1 failed: %2 (error %3)")
        .arg(QString::fromLatin1(call), QString::fromLocal8Bit(std::strerror(code)))
        .arg(code);
}

int openPidFd(pid_t pid)
{
#ifdef SYS_pidfd_open
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) {
        ::fcntl(int(fd), F_SETFD, FD_CLOEXEC);
        return int(fd);
    }
#else
    Q_UNUSED(pid);
#endif
    return -1; // older kernels: the waits poll instead
}

quint32 exitCodeOf(int status)
{
    if (WIFEXITED(status))
        return quint32(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return quint32(128 + WTERMSIG(status));
    return 0;
}

// Owns the spawn attributes for the few lines of the start.
struct SpawnSetup
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
};

} // namespace

ConsoleProcessError::ConsoleProcessError(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

std::shared_ptr<ConsoleProcess> ConsoleProcess::start(const QString &program,
                                                      const QStringList &arguments)
{
    // Both ends close on exec, so no other program started meanwhile inherits them; the
    // child's dup2 onto its standard output is the one write end that crosses.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw ConsoleProcessError(systemError("pipe2", errno));

    const QByteArray path = LocalPath::encode(program);
    std::vector<QByteArray> storage;
    storage.reserve(size_t(arguments.size()) + 1);
    storage.push_back(path);
    for (const QString &arg : arguments)
        storage.push_back(LocalPath::encode(arg));
    std::vector<char *> argv;
    for (QByteArray &a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    SpawnSetup setup;
    posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&setup.actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);
#endif
    // The child starts with no signal blocked and every signal at its default action,
    // whatever this program's threads have set up.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&setup.attr, &none);
    posix_spawnattr_setsigdefault(&setup.attr, &all);
    posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const int rc =
        ::posix_spawn(&pid, path.constData(), &setup.actions, &setup.attr, argv.data(), environ);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        throw ConsoleProcessError(systemError("posix_spawn", rc));
    }

    // A larger pipe lets a fast writer hand over its output in fewer, larger reads; the
    // system may refuse, which only costs speed.
    ::fcntl(fds[0], F_SETPIPE_SZ, 1 << 20);

    std::shared_ptr<ConsoleProcess> process(new ConsoleProcess);
    process->m_readFd = fds[0];
    process->m_pid = pid;
    process->m_pidFd = openPidFd(pid);
    return process;
}

ConsoleProcess::~ConsoleProcess()
{
    if (m_readFd >= 0)
        ::close(m_readFd);
    if (!m_reaped && m_pid > 0) {
        // Nobody can signal it any more; a thread of its own collects it once it ends.
        const pid_t pid = pid_t(m_pid);
        const int pidFd = m_pidFd;
        std::thread([pid, pidFd] {
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
            if (pidFd >= 0)
                ::close(pidFd);
        }).detach();
    } else if (m_pidFd >= 0) {
        ::close(m_pidFd);
    }
}

qint64 ConsoleProcess::read(char *buffer, qint64 size)
{
    for (;;) {
        const ssize_t n = ::read(m_readFd, buffer, size_t(size));
        if (n >= 0)
            return n;
        if (errno != EINTR)
            return -1;
    }
}

bool ConsoleProcess::reapIfEnded() const
{
    if (m_reaped)
        return true;
    int status = 0;
    const pid_t r = ::waitpid(pid_t(m_pid), &status, WNOHANG);
    if (r == pid_t(m_pid)) {
        m_exitCode = exitCodeOf(status);
        m_reaped = true;
    } else if (r < 0 && errno == ECHILD) {
        // Collected elsewhere: the id may be reused from now on, so it is never signalled.
        m_exitCode = 0;
        m_reaped = true;
    }
    return m_reaped;
}

bool ConsoleProcess::waitForExit(int msecs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(msecs);
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (reapIfEnded())
                return true;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        if (m_pidFd >= 0) {
            pollfd p{m_pidFd, POLLIN, 0};
            ::poll(&p, 1, int(left.count()));
        } else {
            std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(10)));
        }
    }
}

quint32 ConsoleProcess::exitCode() const
{
    std::lock_guard lock(m_mutex);
    return m_exitCode;
}

bool ConsoleProcess::hasEnded() const
{
    std::lock_guard lock(m_mutex);
    return reapIfEnded();
}

void ConsoleProcess::terminate(int graceMs)
{
    {
        std::lock_guard lock(m_mutex);
        if (reapIfEnded())
            return;
        ::kill(pid_t(m_pid), SIGTERM);
    }
    std::thread([self = shared_from_this(), graceMs] {
        if (self->waitForExit(graceMs))
            return;
        std::lock_guard lock(self->m_mutex);
        if (!self->reapIfEnded())
            ::kill(pid_t(self->m_pid), SIGKILL);
    }).detach();
}

int ConsoleProcess::niceValueFor(int opPriority)
{
    static constexpr int nice[] = {19, 10, 5, 0, -5, -10, -20};
    return opPriority >= 1 && opPriority <= 7 ? nice[opPriority - 1] : 0;
}

void ConsoleProcess::setThreadPriority(int opPriority)
{
    if (opPriority < 1 || opPriority > 7)
        return;
    // On Linux the nice value belongs to the thread; the programs it starts inherit it.
    const auto tid = id_t(::syscall(SYS_gettid));
    ::setpriority(PRIO_PROCESS, tid, niceValueFor(opPriority));
}
