// The main window's check run: START calls CheckRun, which shows itself through the
// window's components here.
#include "MainRunHost.h"

#include "LocalPath.h"
#include "MainComponents.h"
#include "MainQueue.h"
#include "MainTray.h"
#include "MainUnit.h"
#include "PlainText.h"
#include "TrackRipper.h"
#include "LogLines.h"
#include "ShutdownUnit.h"
#include "WidestLineDelegate.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QTimer>

using namespace Qt::StringLiterals;

void TMainFrm::buildRun()
{
    m_runHost = std::make_unique<MainRunHost>(*this);
    m_checkRun = std::make_unique<CheckRun>(*m_runHost, options, queue, CustomMessages,
                                            runLogs(), AppDir, VersionText);
    setRunControl(m_checkRun.get());
    // Adding a line costs the same however long the list: every line takes the size of the
    // widest so far, so the list scrolls sideways far enough for its longest line.
    // The queue likewise: its first line is often the shortest. A list view lays all its
    // lines out again at each line added or removed; in batches, only the first ones are
    // laid out at once and the rest while the run waits, so a long queue or results list
    // does not slow each entry down.
    for (QListWidget *list : {SumList, QueueList}) {
        list->setUniformItemSizes(true);
        list->setLayoutMode(QListView::Batched);
        list->setBatchSize(256);
    }
    SumList->setItemDelegate(new ResultLineDelegate(SumList));
    QueueList->setItemDelegate(new WidestLineDelegate(QueueList));
    connect(StartBtn, &QPushButton::clicked, this, &TMainFrm::StartBtnClick);
    connect(Timer1, &QTimer::timeout, this, [this] {
        TimerLabel->setText(m_checkRun->Timer1Timer());
        TimerLabel->repaint();
    });
}

void TMainFrm::setCDRip(CDRipIntf *cdRip)
{
    m_cdRip = cdRip;
    m_trackRipper = cdRip ? std::make_unique<TrackRipper>(*cdRip, CustomMessages, AppDir, *m_runHost)
                          : nullptr;
    m_checkRun->setTrackRip(m_trackRipper.get());
}

void TMainFrm::StartBtnClick()
{
    try {
        m_checkRun->StartBtnClick();
    } catch (const std::exception &e) {
        plainMessageBox(this, QMessageBox::Critical, u"Kestrelmarch"_s,
                        QString::fromLocal8Bit(e.what()));
    }
}

void MainRunHost::LogEvent(const QString &text)
{
    m_w.LogEvent(LocalPath::display(text));
}

void MainRunHost::setRipProgress(int percent)
{
    m_w.GPB->setValue(percent);
    m_w.GPB->repaint();
}

void MainRunHost::clearEventLog()
{
    m_w.clearEventLog();
}

void MainRunHost::clearResults()
{
    m_w.SumList->clear();
    WidestLineDelegate::resetLines(m_w.SumList);
}

void MainRunHost::addResult(const QString &text, ItemKind kind)
{
    auto *item = new QListWidgetItem(text);
    const qint64 rgb = resultKindColor(kind);
    if (rgb >= 0)
        item->setBackground(QColor(QRgb(rgb)));
    item->setData(Qt::UserRole, int(kind)); // the line's ItemKind
    m_w.SumList->addItem(item);
    WidestLineDelegate::fitLines(m_w.SumList, {text});
}

void MainRunHost::setControlsEnabled(bool enabled)
{
    if (enabled)
        m_w.flushEventLog(); // the run ends: the log is whole when the controls come back
    // DisableControls leaves StartBtn alone: it is the ABORT button during a run.
    // EnableControls enables it in its place in the order.
    const QList<TjanColorButton *> buttons =
        enabled ? QList<TjanColorButton *>{m_w.SelectBtn, m_w.FileSelectBtn, m_w.OptionBtn,
                                           m_w.ExitBtn,   m_w.AudioBtn,      m_w.StartBtn,
                                           m_w.ClearBtn,  m_w.RemoveBtn,     m_w.ShowLogBtn,
                                           m_w.VerifyBtn}
                : QList<TjanColorButton *>{m_w.SelectBtn, m_w.FileSelectBtn, m_w.OptionBtn,
                                           m_w.ExitBtn,   m_w.AudioBtn,      m_w.ClearBtn,
                                           m_w.RemoveBtn, m_w.ShowLogBtn,    m_w.VerifyBtn};
    for (TjanColorButton *button : buttons) {
        if (enabled)
            m_w.EnableThemedButton(button);
        else
            m_w.DisableThemedButton(button);
    }
    m_w.setAcceptDrops(enabled); // DropFiles: the window takes no drags during a run
    if (m_w.DropFiles)
        m_w.DropFiles->setActive(enabled);
}

void MainRunHost::setStartCaption(const QString &caption)
{
    m_w.StartBtn->setText(caption);
    m_w.StartBtn->repaint();
}

void MainRunHost::setStartEnabled(bool enabled)
{
    if (enabled)
        m_w.EnableThemedButton(m_w.StartBtn);
    else
        m_w.DisableThemedButton(m_w.StartBtn);
    m_w.StartBtn->repaint();
}

void MainRunHost::setStatus(const QString &text)
{
    m_w.StatusLabel->setText(LocalPath::display(text));
    m_w.StatusLabel->repaint();
}

void MainRunHost::startTimer()
{
    m_w.Timer1->start();
}

void MainRunHost::stopTimer()
{
    m_w.Timer1->stop();
    m_w.TimerLabel->clear();
    m_w.TimerLabel->repaint();
}

void MainRunHost::setProgress(int position, int maximum)
{
    m_w.PB->setRange(0, maximum);
    m_w.PB->setValue(position);
    m_w.PB->repaint();
}

void MainRunHost::setProgressVisible(bool visible)
{
    m_w.PB->setVisible(visible);
}

void MainRunHost::setWaitingEnabled(bool enabled)
{
    m_w.WaitingPB->setEnabled(enabled);
    m_w.WaitingPB->setVisible(enabled);
    setWaitingActive(false);
}

void MainRunHost::setWaitingActive(bool active)
{
    // An empty range is the style's moving busy band; a full one stands still.
    if (active)
        m_w.WaitingPB->setRange(0, 0);
    else
        m_w.WaitingPB->setRange(0, 1);
    m_w.WaitingPB->setValue(0);
}

void MainRunHost::repaint()
{
    // Everything the entry changed is on screen before the run goes on: the window's pending
    // updates are painted now. Painting the whole window again instead would cost a long
    // run more than its analyses.
    m_w.flushEventLog();
    QEvent flush(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(&m_w, &flush);
}

void MainRunHost::setTrayHint(const QString &text)
{
    m_w.tray().setHint(text);
}

bool MainRunHost::inTray() const
{
    return m_w.tray().InTray();
}

void MainRunHost::showTrayBalloon(const QString &title, const QString &text, int msecs)
{
    m_w.tray().showBalloon(title, text, msecs);
}

bool MainRunHost::shutdownTicked() const
{
    return m_w.ShutdownCB->isChecked();
}

void MainRunHost::showShutdownCountdown()
{
    if (TShutdownFrm *countdown = m_w.sideWindows().ShutdownFrm)
        countdown->startCountdown(); // not modal; a countdown under way goes on
}
