#include "APEThread.h"

#include "ConsoleApp.h"
#include "ConsoleProcess.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <thread>

void TAPEThr::Execute(const std::shared_ptr<DecodeHandshake> &hs)
{
    try {
        RunConsoleApp(hs->ExePath, hs->ExeArgs, hs->ConsoleOutput,
                      [&hs](const std::shared_ptr<ConsoleProcess> &process) {
                          std::lock_guard lock(hs->processMutex);
                          hs->process = process;
                          if (hs->terminateGrace >= 0)
                              process->terminate(hs->terminateGrace);
                      });
    } catch (const ConsoleAppError &e) {
        hs->StartError = e.message();
    } catch (const std::exception &e) {
        hs->StartError = QString::fromLocal8Bit(e.what());
    }
    {
        std::lock_guard lock(hs->processMutex);
        hs->process.reset();
    }
    hs->DecodeDone.store(true, std::memory_order_release);
    // Wake the wait. The call runs on the main thread, where alone `loop` is touched.
    if (QCoreApplication *app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            app,
            [hs] {
                if (hs->loop)
                    hs->loop->quit();
            },
            Qt::QueuedConnection);
    }
}

void APEDecode::Execute(const std::shared_ptr<DecodeHandshake> &hs)
{
    const int priority = hs->OpPriority;
    std::thread worker([hs, priority] {
        // Set before the program starts, so the child inherits it.
        ConsoleProcess::setThreadPriority(priority);
        TAPEThr::Execute(hs);
    });
    worker.join();
}

void APEDecode::start(const std::shared_ptr<DecodeHandshake> &hs)
{
    std::thread(&APEDecode::Execute, hs).detach();
}

ProgramWait::ProgramWait() : m_hs(std::make_shared<DecodeHandshake>())
{
    // The programs' starting thread takes the nice value of the thread that creates it,
    // which here is the run's own thread, not a worker at the priority option's value.
    ConsoleProcess::prepare();
}

void ProgramWait::run(const QString &program, const QStringList &arguments, quint8 priority)
{
    // A worker still ending from the previous program keeps the old handshake alive; this
    // one is fresh, so nothing of the two can mix.
    auto hs = std::make_shared<DecodeHandshake>();
    hs->ExePath = program;
    hs->ExeArgs = arguments;
    hs->OpPriority = priority;
    hs->ConsoleOutput = std::move(m_hs->ConsoleOutput);
    hs->DecodeDone.store(false, std::memory_order_relaxed);
    m_hs = hs;

    if (onWait)
        onWait(true);
    APEDecode::start(hs);
    QEventLoop loop;
    while (!hs->DecodeDone.load(std::memory_order_acquire)) {
        hs->loop = &loop;
        const int rc = loop.exec();
        hs->loop = nullptr;
        if (rc == -1 && !hs->DecodeDone.load(std::memory_order_acquire)) {
            // The application is quitting and no event loop runs any more: block until
            // the worker ends instead of spinning.
            while (!hs->DecodeDone.load(std::memory_order_acquire))
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    if (onWait)
        onWait(false);
}

bool ProgramWait::terminateProgram(int graceMs)
{
    if (m_hs->DecodeDone.load(std::memory_order_acquire))
        return false;
    terminate(*m_hs, graceMs);
    return true;
}

void ProgramWait::terminateProgramAfter(int delayMs, int graceMs, std::function<void()> ending)
{
    if (m_hs->DecodeDone.load(std::memory_order_acquire))
        return;
    QTimer::singleShot(delayMs, QCoreApplication::instance(),
                       [weak = std::weak_ptr(m_hs), graceMs, ending = std::move(ending)] {
                           const std::shared_ptr<DecodeHandshake> hs = weak.lock();
                           if (!hs || hs->DecodeDone.load(std::memory_order_acquire))
                               return;
                           if (ending)
                               ending();
                           terminate(*hs, graceMs);
                       });
}

void ProgramWait::terminate(DecodeHandshake &hs, int graceMs)
{
    std::lock_guard lock(hs.processMutex);
    hs.terminateGrace = graceMs;
    if (hs.process)
        hs.process->terminate(graceMs);
}
