#pragma once
// The main window's side of the check run: RunHost over the window's components, and
// RipHost for the rip of a CD track (the event log, the rip bar GPB).

#include "CheckRun.h"
#include "TrackRipper.h"

#include <QStyledItemDelegate>

class QListWidget;
class TMainFrm;

// With uniform item sizes a list takes every line's size from its first line; this delegate
// gives every line the width of the widest line added so far instead.
class WidestLineDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit WidestLineDelegate(QObject *parent);
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool widen(int width); // true when width is wider than every line so far
    void reset() { m_width = 0; }
    // Widens a list with this delegate to the lines' texts (a list without it is left alone).
    static void fitLines(QListWidget *list, const QStringList &texts);
    static void resetLines(QListWidget *list);

private:
    int m_width = 0;
};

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
