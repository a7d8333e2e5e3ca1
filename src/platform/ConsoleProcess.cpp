#include "ConsoleProcess.h"

#include "LocalPath.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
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

// The lock of every reap and every signal sent, and the programs not yet reaped. Never
// freed: threads that reap in the background may still use them while the program ends.
std::mutex &processLock()
{
    static auto *lock = new std::mutex;
    return *lock;
}

std::set<pid_t> &liveGroups()
{
    static auto *groups = new std::set<pid_t>;
    return *groups;
}

// The program (with the lock held) has ended when waitid finds it, and is still unreaped.
bool endedUnreaped(pid_t pid)
{
    siginfo_t info{};
    return ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// With the lock held, for a program that has ended: what it left in its group goes, then
// the program is reaped and leaves the list. Returns its wait status.
int sweepAndReap(pid_t pid)
{
    ::kill(-pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    liveGroups().erase(pid);
    return status;
}

struct StartRequest
{
    const char *path = nullptr;
    char *const *argv = nullptr;
    int stdoutFd = -1;
    int nice = 0;
    // The answer.
    pid_t pid = -1;
    int error = 0; // errno of the failed call
    const char *call = nullptr;
    bool done = false;
};

// The thread that starts every program. It lives as long as this program, so the system's
// parent-death signal reaches a program only when this program ends. All signals are
// blocked on it, so a started program has no handler of ours run before its exec.
class Starter
{
public:
    static Starter &instance()
    {
        static auto *starter = new Starter; // never freed: the thread outlives every caller
        return *starter;
    }

    void start(StartRequest &request)
    {
        std::unique_lock lock(m_mutex);
        m_requests.push_back(&request);
        m_wake.notify_all();
        m_answered.wait(lock, [&] { return request.done; });
    }

private:
    Starter()
    {
        std::thread([this] { serve(); }).detach();
    }

    void serve()
    {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, nullptr);
        for (;;) {
            StartRequest *request;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return !m_requests.empty(); });
                request = m_requests.front();
                m_requests.pop_front();
            }
            startNow(*request);
            std::lock_guard lock(m_mutex);
            request->done = true;
            m_answered.notify_all();
        }
    }

    static void startNow(StartRequest &r)
    {
        int report[2]; // the child's exec error, if any; closed by a successful exec
        if (::pipe2(report, O_CLOEXEC) != 0) {
            r.error = errno;
            r.call = "pipe2";
            return;
        }
        const pid_t parent = ::getpid();
        // Held while the child starts, so that endAll never misses a program being started.
        std::lock_guard lock(processLock());
        const pid_t pid = ::fork();
        if (pid == 0)
            becomeProgram(r, parent, report[1]); // never returns
        ::close(report[1]);
        if (pid < 0) {
            r.error = errno;
            r.call = "fork";
            ::close(report[0]);
            return;
        }
        // Either side may come first; the group exists before anyone signals it.
        ::setpgid(pid, pid);
        int childError = 0;
        ssize_t got;
        do
            got = ::read(report[0], &childError, sizeof childError);
        while (got < 0 && errno == EINTR);
        ::close(report[0]);
        if (got == ssize_t(sizeof childError)) {
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
            r.error = childError;
            r.call = "execve";
            return;
        }
        liveGroups().insert(pid);
        r.pid = pid;
    }

    // The child between fork and exec: system calls only, nothing that allocates or locks.
    [[noreturn]] static void becomeProgram(const StartRequest &r, pid_t parent, int report)
    {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(127); // this program has ended already
        ::setpriority(PRIO_PROCESS, 0, r.nice);
        int out = r.stdoutFd;
        if (out <= STDERR_FILENO)
            out = ::fcntl(out, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        const int in = ::open("/dev/null", O_RDONLY);
        const int err = ::open("/dev/null", O_WRONLY);
        if (out < 0 || in < 0 || err < 0 || ::dup2(in, STDIN_FILENO) < 0 ||
            ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(err, STDERR_FILENO) < 0)
            fail(report);
        // Only the three standard streams and the report pipe (closed by exec) cross.
        for (int fd = STDERR_FILENO + 1; fd < report; ++fd)
            ::close(fd);
        if (::syscall(SYS_close_range, unsigned(report) + 1, ~0U, 0) != 0) {
            for (int fd = report + 1; fd < 65536; ++fd)
                ::close(fd);
        }
        // Every signal at its default action and none blocked, whatever this program's
        // threads have set up.
        struct sigaction deflt{};
        deflt.sa_handler = SIG_DFL;
        for (int sig = 1; sig < NSIG; ++sig)
            ::sigaction(sig, &deflt, nullptr);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execve(r.path, r.argv, environ);
        fail(report);
    }

    [[noreturn]] static void fail(int report)
    {
        const int error = errno;
        ssize_t ignored = ::write(report, &error, sizeof error);
        Q_UNUSED(ignored);
        ::_exit(127);
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_answered;
    std::deque<StartRequest *> m_requests;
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

    StartRequest request;
    request.path = path.constData();
    request.argv = argv.data();
    request.stdoutFd = fds[1];
    // The calling thread's nice value, which the program gets (see setThreadPriority).
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)));
    request.nice = errno == 0 ? nice : 0;
    Starter::instance().start(request);
    ::close(fds[1]);
    if (request.pid < 0) {
        ::close(fds[0]);
        throw ConsoleProcessError(systemError(request.call, request.error));
    }
    const pid_t pid = request.pid;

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
    bool reaped;
    {
        std::lock_guard lock(processLock());
        reaped = m_reaped;
    }
    if (!reaped && m_pid > 0) {
        // Nobody can signal it any more; a thread of its own collects it once it ends.
        const pid_t pid = pid_t(m_pid);
        const int pidFd = m_pidFd;
        std::thread([pid, pidFd] {
            siginfo_t info{};
            int rc;
            do
                rc = ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT);
            while (rc < 0 && errno == EINTR);
            std::lock_guard lock(processLock());
            if (rc == 0)
                sweepAndReap(pid);
            else
                liveGroups().erase(pid); // collected elsewhere
            if (pidFd >= 0)
                ::close(pidFd);
        }).detach();
    } else if (m_pidFd >= 0) {
        ::close(m_pidFd);
    }
}

qint64 ConsoleProcess::read(char *buffer, qint64 size)
{
    using Clock = std::chrono::steady_clock;
    for (;;) {
        // The output, and the program's end while it runs (a pidfd, or a look every 100 ms).
        pollfd p[2] = {{m_readFd, POLLIN, 0}, {m_pidFd, POLLIN, 0}};
        const bool watchEnd = !m_ended && m_pidFd >= 0;
        int timeout = -1;
        if (m_ended) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(m_drainEnd - Clock::now());
            if (left.count() <= 0)
                return 0; // the output is held open by something outside the program's group
            timeout = int(left.count());
        } else if (m_pidFd < 0) {
            timeout = 100;
        }
        const int ready = ::poll(p, watchEnd ? 2 : 1, timeout);
        if (ready < 0 && errno != EINTR)
            return -1;
        if (ready > 0 && p[0].revents != 0) {
            const ssize_t n = ::read(m_readFd, buffer, size_t(size));
            if (n >= 0)
                return n;
            if (errno != EINTR && errno != EAGAIN)
                return -1;
            continue;
        }
        if (!m_ended && ((watchEnd && ready > 0 && p[1].revents != 0) || (!watchEnd && hasEnded()))) {
            // Reaping ends what the program left in its group, which closes their copies
            // of the output; what is still in the pipe is read to its end.
            hasEnded();
            m_ended = true;
            m_drainEnd = Clock::now() + std::chrono::milliseconds(DrainMs);
        }
    }
}

bool ConsoleProcess::reapIfEnded() const
{
    if (m_reaped)
        return true;
    const pid_t pid = pid_t(m_pid);
    if (endedUnreaped(pid)) {
        m_exitCode = exitCodeOf(sweepAndReap(pid));
        m_reaped = true;
    } else {
        siginfo_t info{};
        if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) < 0 && errno == ECHILD) {
            // Collected elsewhere: the id may be reused from now on, so it is never signalled.
            liveGroups().erase(pid);
            m_exitCode = 0;
            m_reaped = true;
        }
    }
    return m_reaped;
}

bool ConsoleProcess::waitForExit(int msecs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(msecs);
    for (;;) {
        {
            std::lock_guard lock(processLock());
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
    std::lock_guard lock(processLock());
    return m_exitCode;
}

bool ConsoleProcess::hasEnded() const
{
    std::lock_guard lock(processLock());
    return reapIfEnded();
}

void ConsoleProcess::terminate(int graceMs)
{
    {
        std::lock_guard lock(processLock());
        if (reapIfEnded())
            return;
        ::kill(-pid_t(m_pid), SIGTERM);
    }
    std::thread([self = shared_from_this(), graceMs] {
        if (self->waitForExit(graceMs))
            return;
        std::lock_guard lock(processLock());
        if (!self->reapIfEnded())
            ::kill(-pid_t(self->m_pid), SIGKILL);
    }).detach();
}

void ConsoleProcess::endAll(int graceMs)
{
    auto signalAll = [](int sig) {
        std::lock_guard lock(processLock());
        for (const pid_t pid : liveGroups())
            ::kill(-pid, sig);
        return liveGroups().size();
    };
    if (signalAll(SIGTERM) == 0)
        return;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(graceMs);
    for (;;) {
        bool allEnded = true;
        {
            std::lock_guard lock(processLock());
            for (const pid_t pid : liveGroups())
                allEnded = allEnded && endedUnreaped(pid);
        }
        if (allEnded || Clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Ended or not, each is still unreaped: its group is there to be signalled.
    signalAll(SIGKILL);
}

void ConsoleProcess::prepare()
{
    Starter::instance();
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
    // On Linux the nice value belongs to the thread; start() gives it to the program.
    const auto tid = id_t(::syscall(SYS_gettid));
    ::setpriority(PRIO_PROCESS, tid, niceValueFor(opPriority));
}
