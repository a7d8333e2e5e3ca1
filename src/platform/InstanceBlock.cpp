#include "InstanceBlock.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

const QByteArray RaiseRequest = "raise\n";
// A second start may come while the first is between taking its lock and listening.
constexpr int ConnectPatienceMs = 3000;

} // namespace

InstanceBlock::InstanceBlock(const QString &programPath, const QString &lockFolder,
                             QObject *parent)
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
    return m_folder + u"/kestrelmarch-"_s + QString::fromLatin1(digest) + u'-'
        + QString::number(slot);
}

bool InstanceBlock::CheckPreviousInstance(int maxInstances)
{
    if (m_lock) {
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
        auto lock = std::make_unique<QLockFile>(basePath(slot) + u".lock"_s);
        // Only a lock whose process has gone is stale, however old it is.
        lock->setStaleLockTime(0);
        if (lock->tryLock(0)) {
            m_lock = std::move(lock);
            listen(slot);
            return false;
        }
        if (lock->error() != QLockFile::LockFailedError) {
            throw InstanceError(u"Cannot create the single-instance lock \"%1\"."_s
                                    .arg(QDir::toNativeSeparators(basePath(slot) + u".lock"_s)));
        }
    }
    askToComeForward(maxInstances);
    return true;
}

void InstanceBlock::listen(int slot)
{
    const QString socketPath = basePath(slot) + u".sock"_s;
    // We hold the lock, so a socket file left there belongs to a crashed instance.
    QLocalServer::removeServer(socketPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socketPath)) {
        // The rule still holds through the lock; only the bring-forward is lost.
        qWarning("Single-instance socket %s: %s", qPrintable(socketPath),
                 qPrintable(m_server->errorString()));
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                while (socket->canReadLine()) {
                    if (socket->readLine(64) == RaiseRequest)
                        Q_EMIT bringForwardRequested();
                }
                if (socket->bytesAvailable() > 64)
                    socket->abort(); // not one of ours
            });
        }
    });
}

bool InstanceBlock::askToComeForward(int maxInstances) const
{
    const QDeadlineTimer deadline(ConnectPatienceMs);
    while (true) {
        for (int slot = qMax(1, maxInstances) - 1; slot >= 0; --slot) {
            QLocalSocket socket;
            socket.connectToServer(basePath(slot) + u".sock"_s);
            if (socket.waitForConnected(200)) {
                socket.write(RaiseRequest);
                const bool sent = socket.waitForBytesWritten(1000);
                socket.disconnectFromServer();
                if (socket.state() != QLocalSocket::UnconnectedState)
                    socket.waitForDisconnected(500);
                if (sent)
                    return true;
            }
        }
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
}

void InstanceBlock::ReleaseInstance()
{
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    if (m_lock) {
        m_lock->unlock();
        m_lock.reset();
    }
    m_name.clear();
}
