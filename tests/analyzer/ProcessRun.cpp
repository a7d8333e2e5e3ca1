/*
 * Runs a command to completion, collecting its exit code, output, elapsed time and peak memory,
 * and picks the final line out of captured text. Standard output is drained through a pipe while
 * the child runs; standard error goes to a temporary file read afterwards, so a child that fills
 * both streams cannot stall against a parent reading one.
 */
#include "ProcessRun.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {
std::string slurp(int fd)
{
    std::string s;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        s.append(buf, std::size_t(n));
    return s;
}
} // namespace

ProcessResult runProcess(const std::vector<std::string> &argv)
{
    ProcessResult r;
    int out[2];
    if (::pipe(out) != 0)
        return r;
    char errName[] = "/tmp/km-analyzer-stderr-XXXXXX";
    const int errFd = ::mkstemp(errName);
    std::vector<char *> args;
    for (const auto &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_adddup2(&fa, errFd, 2);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    const auto start = std::chrono::steady_clock::now();
    const int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    if (rc == 0) {
        // Drain before waiting: a child blocked on a full pipe would never exit. End of file
        // arrives only once the parent's write end is closed too.
        r.out = slurp(out[0]);
        int status = 0;
        rusage ru{};
        ::wait4(pid, &status, 0, &ru);
        // Death by a signal has no exit status and gives -1.
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.maxRssKb = ru.ru_maxrss;
    }
    ::close(out[0]);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::lseek(errFd, 0, SEEK_SET);
    // The child's duplicate descriptor shares this file offset, hence the rewind first.
    r.err = slurp(errFd);
    ::close(errFd);
    ::unlink(errName);
    return r;
}

std::string lastLine(const std::string &text)
{
    std::size_t end = text.size();
    while (end > 0) {
        while (end > 0 && text[end - 1] == '\n')
            --end;
        // For "a\nb\n\n", end drops from 5 to 3, the newline is found at 1, and "b" is returned.
        const std::size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
        const std::size_t from = start == std::string::npos ? 0 : start + 1;
        std::string line = text.substr(from, end - from);
        if (!line.empty())
            return line;
        if (from == 0)
            break;
        end = from;
    }
    return {};
}
