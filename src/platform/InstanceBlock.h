#pragma once
// The single-instance rule: one running instance per installation (per program file). The
// first start takes a lock named after the program's full path and listens on a local
// socket of the same name; a later start finds the lock held, asks the first instance
// through the socket to come forward, and ends. The lock is the kernel's file lock, which
// ends with its process: a crashed instance never blocks the next start, and two starts at
// the same moment cannot both win.

#include <QObject>

#include <QString>
#include <memory>

#include <stdexcept>

class QSocketNotifier;

// The lock cannot be made at all (no runtime folder, no rights): the start ends with it.
class InstanceError : public std::runtime_error
{
public:
    explicit InstanceError(const QString &text) : std::runtime_error(text.toStdString()) {}
};

class InstanceBlock : public QObject
{
    Q_OBJECT

public:
    // programPath: the running program's full path; empty means this process's program.
    // lockFolder: where the locks and sockets live; empty means the user's runtime folder.
    explicit InstanceBlock(const QString &programPath = {}, const QString &lockFolder = {},
                           QObject *parent = nullptr);
    ~InstanceBlock() override; // releases the registration

    // The program's full path with every "/" removed: one name per installation.
    static QString blockName(const QString &programPath);

    // False: this process is registered and may run. True: maxInstances are running
    // already; the running instance was asked to come forward. A process that is itself
    // registered gets true and brings its own window forward (bringForwardRequested).
    // Throws InstanceError when the lock cannot be made.
    bool CheckPreviousInstance(int maxInstances);
    // Counts this process out; runs once at the end of the program.
    void ReleaseInstance();
    bool registered() const { return m_lockFd >= 0; }

Q_SIGNALS:
    // A later start of the same program asked for the window (or this process did).
    void bringForwardRequested();

private:
    QString basePath(int slot) const;
    void listen(int slot);
    void acceptConnections();
    bool askToComeForward(int maxInstances) const;

    QString m_programPath;
    QString m_folder;
    QString m_name;
    int m_lockFd = -1;
    int m_listenFd = -1;
    QString m_socketPath;
    QSocketNotifier *m_listener = nullptr;
};
