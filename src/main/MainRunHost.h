#pragma once
// The main window's side of the check run: RunHost over the window's components, and
// RipHost for the rip of a CD track (the event log, the rip bar GPB).

#include "CheckRun.h"
#include "TrackRipper.h"

class TMainFrm;

class MainRunHost : public RunHost, public RipHost
{
public:
    explicit MainRunHost(TMainFrm &window) : m_w(window) {}

    void LogEvent(const QString &text) override; // both hosts' event log
    void setRipProgress(int percent) override;
    void clearEventLog() override;
    void clearResults() override;
    void addResult(const QString &text, ItemKind kind) override;
    void setControlsEnabled(bool enabled) override;
    void setStartCaption(const QString &caption) override;
    void setStartEnabled(bool enabled) override;
    void setStatus(const QString &text) override;
    void startTimer() override;
    void stopTimer() override;
    void setProgress(int position, int maximum) override;
    void setProgressVisible(bool visible) override;
    void setWaitingEnabled(bool enabled) override;
    void setWaitingActive(bool active) override;
    void repaint() override;
    void setTrayHint(const QString &text) override;
    bool inTray() const override;
    void showTrayBalloon(const QString &title, const QString &text, int msecs) override;
    bool shutdownTicked() const override;
    void showShutdownCountdown() override;

private:
    TMainFrm &m_w;
};
