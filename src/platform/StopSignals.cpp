#include "StopSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int Caught[] = {SIGTERM, SIGHUP, SIGINT};

std::atomic<int> writeEnd{-1};
// The signals taken over: those not ignored when the program started (under nohup, SIGHUP
// stays ignored).
std::atomic<bool> taken[std::size(Caught)];

void setAll(void (*handler)(int))
{
    struct sigaction action{};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(Caught); ++i) {
        if (taken[i].load())
            ::sigaction(Caught[i], &action, nullptr);
    }
}

// Async-signal-safe: a byte into the pipe, and the default actions back.
void onSignal(int sig)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(sig);
    const int fd = writeEnd.load();
    if (fd >= 0) {
        const ssize_t ignored = ::write(fd, &byte, 1);
        Q_UNUSED(ignored);
    }
    setAll(SIG_DFL);
    errno = saved;
}

} // namespace

StopSignals::StopSignals(QObject *parent) : QObject(parent)
{
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // without the pipe the signals keep their default actions
    m_notifier = new QSocketNotifier(m_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &StopSignals::readPipe);
    writeEnd.store(m_pipe[1]);
    for (size_t i = 0; i < std::size(Caught); ++i) {
        struct sigaction old{};
        ::sigaction(Caught[i], nullptr, &old);
        taken[i].store(old.sa_handler != SIG_IGN);
    }
    setAll(&onSignal);
}

StopSignals::~StopSignals()
{
    if (m_pipe[0] < 0)
        return;
    setAll(SIG_DFL);
    for (auto &t : taken)
        t.store(false);
    writeEnd.store(-1);
    delete m_notifier;
    ::close(m_pipe[0]);
    ::close(m_pipe[1]);
}

void StopSignals::readPipe()
{
    unsigned char byte;
    while (::read(m_pipe[0], &byte, 1) == 1)
        Q_EMIT received(byte);
}
