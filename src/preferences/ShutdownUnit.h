#pragma once
// The shutdown countdown: shown, not modal, when a run ends with "Shutdown when finished"
// ticked; counts down from 15 once a second and then shuts the computer down, reboots it
// or logs the user off, as OpShutdownType says. Only Cancel stops it; the close box just
// hides the window. The count is kept here and only written into CountLabel: a language
// file may give that label any caption, which must never shorten the countdown.

#include "SystemPower.h"

#include <QDialog>

#include <functional>
#include <memory>

class MessageList;
class TJvGradient;
class TjanColorButton;
class QLabel;
class QTimer;
struct Options;

class TShutdownFrm : public QDialog
{
    Q_OBJECT

public:
    static constexpr int StartCount = 15;

    explicit TShutdownFrm(QWidget *parent = nullptr);
    ~TShutdownFrm() override;

    // The main window's option mirrors (OpShutdownType is read at zero, so a change saved
    // during the countdown counts) and its message list.
    void attach(const Options *options, const MessageList *messages);
    // The power actions; createSystemPower() until replaced.
    void setSystemPower(std::unique_ptr<SystemPower> power) { m_power = std::move(power); }
    SystemPower *systemPower() const { return m_power.get(); }
    // Shows an error in the application's error box; tests replace it.
    std::function<void(const QString &)> showError;

    // The end of a run: the timer enabled (one already running goes on undisturbed) and
    // the window shown and raised, without modal state. The count is not reset.
    void startCountdown();
    // The seconds left: 15 until the first tick and after Cancel.
    int count() const { return m_count; }

    TJvGradient *JvGradient1 = nullptr;
    QLabel *PreLabel = nullptr;
    QLabel *CountLabel = nullptr;
    QLabel *SecLabel = nullptr;
    TjanColorButton *CancelBtn = nullptr;
    QTimer *StopTimer = nullptr;

public Q_SLOTS:
    // One second of the countdown; at zero the action.
    void StopTimerTimer();
    void CancelBtnclick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void act();
    void showCount();

    const Options *m_options = nullptr;
    const MessageList *m_messages = nullptr;
    std::unique_ptr<SystemPower> m_power;
    int m_count = StartCount;
};
