#pragma once
// The signals that ask a program to end, SIGTERM (a logout, a shutdown, kill), SIGHUP (the
// terminal went away) and SIGINT (Ctrl+C), turned into a Qt signal on the thread that made
// the object, so that the program ends through its own orderly path. Only the first of them
// is caught: the handlers go back to the system's default action at once, so a second
// signal ends a program whose orderly end does not come.

#include <QObject>

class QSocketNotifier;

class StopSignals : public QObject
{
    Q_OBJECT
public:
    // At most one at a time; installs the handlers, which its destruction removes.
    explicit StopSignals(QObject *parent = nullptr);
    ~StopSignals() override;

Q_SIGNALS:
    // The signal's number, delivered through the event loop.
    void received(int signal);

private:
    void readPipe();

    int m_pipe[2] = {-1, -1};
    QSocketNotifier *m_notifier = nullptr;
};
