#include "InstanceBlock.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Written over POSIX rather than QLockFile and QLocalServer: a flock() lock goes with its
// process (QLockFile guesses staleness from a PID), and binding a socket directly costs
// a fraction of what QLocalServer's access-controlled listen does at every start.

namespace {

const QByteArray RaiseRequest = "raise\n";
// A second start may come while the first is between taking its lock and listening.
constexpr int ConnectPatienceMs = 3000;
constexpr qsizetype MaxRequest = 64;

bool socketAddress(const QString &path, sockaddr_un &addr)
{
    const QByteArray native = QFile::encodeName(path);
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (size_t(native.size()) >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, native.constData(), size_t(native.size()));
    return true;
}

QString errorText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

InstanceBlock::InstanceBlock(const QString &programPath, const QString &lockFolder, QObject *parent)
    : QObject(parent),
      m_programPath(programPath.isEmpty() ? QCoreApplication::applicationFilePath() : programPath),
      m_folder(lockFolder)
{
}

InstanceBlock::~InstanceBlock()
{
    ReleaseInstance();
}

QString InstanceBlock::blockName(const QString &programPath)
{
    QString name = programPath;
    name.remove(u'/');
    return name;
}

// The lock and the socket are named by a digest of the block name: a socket path may not
// be longer than 107 bytes, and the name may hold any character.
QString InstanceBlock::basePath(int slot) const
{
    const QByteArray digest =
        QCryptographicHash::hash(m_name.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    return m_folder + u"/kestrelmarch-"_s + QString::fromLatin1(digest) + u'-' +
           QString::number(slot);
}

bool InstanceBlock::CheckPreviousInstance(int maxInstances)
{
    if (registered()) {
        // Registered already: the refusing path, which brings this window forward.
        Q_EMIT bringForwardRequested();
        return true;
    }
    m_name = blockName(m_programPath);
    if (m_folder.isEmpty())
        m_folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (m_folder.isEmpty() || !QDir().mkpath(m_folder))
        throw InstanceError(u"No folder for the single-instance lock (\"%1\")."_s.arg(m_folder));

    for (int slot = 0; slot < qMax(1, maxInstances); ++slot) {
        const QString lockPath = basePath(slot) + u".lock"_s;
        // Close-on-exec: the decoders and the analyzer that the run starts must not
        // inherit the lock and keep it after the program has ended.
        const int fd =
            ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            throw InstanceError(u"Cannot create the single-instance lock \"%1\": %2"_s.arg(
                QDir::toNativeSeparators(lockPath), errorText()));
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_lockFd = fd;
            listen(slot);
            return false;
        }
        const int err = errno;
        ::close(fd);
        if (err != EWOULDBLOCK) {
            errno = err;
            throw InstanceError(u"Cannot take the single-instance lock \"%1\": %2"_s.arg(
                QDir::toNativeSeparators(lockPath), errorText()));
        }
    }
    askToComeForward(maxInstances);
    return true;
}

void InstanceBlock::listen(int slot)
{
    m_socketPath = basePath(slot) + u".sock"_s;
    sockaddr_un addr;
    if (!socketAddress(m_socketPath, addr)) {
        qWarning("Single-instance socket path too long: %s", qPrintable(m_socketPath));
        return; // the rule still holds through the lock; only the bring-forward is lost
    }
    // We hold the lock, so a socket file left there belongs to a crashed instance.
    ::unlink(addr.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
        ::listen(fd, 8) != 0) {
        qWarning("Single-instance socket %s: %s", qPrintable(m_socketPath),
                 qPrintable(errorText()));
        if (fd >= 0)
            ::close(fd);
        return;
    }
    m_listenFd = fd;
    m_listener = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_listener, &QSocketNotifier::activated, this, &InstanceBlock::acceptConnections);
}

void InstanceBlock::acceptConnections()
{
    while (true) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        auto *reader = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        auto buffer = std::make_shared<QByteArray>();
        connect(reader, &QSocketNotifier::activated, this, [this, reader, fd, buffer] {
            char chunk[MaxRequest];
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                return;
            if (n > 0)
                buffer->append(chunk, n);
            const bool asked = buffer->startsWith(RaiseRequest);
            if (n <= 0 || asked || buffer->size() >= RaiseRequest.size()) {
                // One request per connection; anything else is not one of ours.
                reader->setEnabled(false);
                reader->deleteLater();
                ::close(fd);
                if (asked)
                    Q_EMIT bringForwardRequested();
            }
        });
    }
}

bool InstanceBlock::askToComeForward(int maxInstances) const
{
    const QDeadlineTimer deadline(ConnectPatienceMs);
    while (true) {
        for (int slot = qMax(1, maxInstances) - 1; slot >= 0; --slot) {
            sockaddr_un addr;
            if (!socketAddress(basePath(slot) + u".sock"_s, addr))
                return false;
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0)
                return false;
            const bool sent =
                ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 &&
                ::send(fd, RaiseRequest.constData(), size_t(RaiseRequest.size()), MSG_NOSIGNAL) ==
                    RaiseRequest.size();
            ::close(fd);
            if (sent)
                return true;
        }
        if (deadline.hasExpired())
            return false;
        ::usleep(50 * 1000);
    }
}

void InstanceBlock::ReleaseInstance()
{
    if (m_listener) {
        m_listener->setEnabled(false);
        delete m_listener;
        m_listener = nullptr;
    }
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
        ::unlink(QFile::encodeName(m_socketPath).constData());
    }
    if (m_lockFd >= 0) {
        // The lock file stays: removing it could let a start that has just opened it
        // and another that creates it anew both hold "the" lock.
        ::close(m_lockFd);
        m_lockFd = -1;
    }
    m_name.clear();
}
