/*
 * Runs the countdown window, from the first tick to the power action. startCountdown starts a
 * one-second timer; each tick lowers m_count and rewrites the label, and the tick that reaches
 * zero stops the timer and passes the chosen action to the power object. attach belongs before the
 * first countdown, since without it the type counts as 0 and the error text is empty. m_count
 * outlives a showing, and only Cancel sets it back to StartCount.
 */
#include "ShutdownUnit.h"

#include "JanColorButton.h"
#include "JvGradient.h"
#include "MessageList.h"
#include "Options.h"
#include "PlainText.h"
#include "WindowFont.h"
#include "WindowPlace.h"

#include <QLabel>
#include <QMessageBox>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

QLabel *centredLabel(const QString &name, const QString &caption, bool bold, QWidget *parent)
{
    QLabel *l = plainLabel(name, caption, parent);
    l->setAlignment(Qt::AlignCenter);
    QFont f = l->font();
    f.setPointSize(12);
    f.setBold(bold);
    l->setFont(f);
    return l;
}

} // namespace

TShutdownFrm::TShutdownFrm(QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                          Qt::WindowCloseButtonHint),
      m_power(createSystemPower())
{
    setObjectName(u"ShutdownFrm"_s);
    setWindowTitle(u"Shutdown initiated"_s);
    setModal(false);
    resize(400, 131);

    setFont(tahomaFont(8));
    JvGradient1 = TJvGradient::fillWindow(this); // white to sky blue

    auto *box = new QVBoxLayout(JvGradient1);
    box->setContentsMargins(12, 10, 12, 10);
    box->setSpacing(2);
    PreLabel = centredLabel(u"PreLabel"_s, u"The system will shut down in"_s, false, JvGradient1);
    CountLabel = centredLabel(u"CountLabel"_s, QString::number(StartCount), true, JvGradient1);
    SecLabel = centredLabel(u"SecLabel"_s, u"seconds"_s, false, JvGradient1);
    CancelBtn = new TjanColorButton(u"CancelBtn"_s, u"Cancel"_s, JvGradient1);
    box->addWidget(PreLabel);
    box->addWidget(CountLabel);
    box->addWidget(SecLabel);
    box->addSpacing(6);
    box->addWidget(CancelBtn, 0, Qt::AlignHCenter);

    StopTimer = new QTimer(this);
    StopTimer->setObjectName(u"StopTimer"_s);
    StopTimer->setInterval(1000);

    showError = [this](const QString &text) {
        plainMessageBox(this, QMessageBox::Critical, u"Kestrelmarch"_s, text);
    };

    connect(StopTimer, &QTimer::timeout, this, &TShutdownFrm::StopTimerTimer);
    connect(CancelBtn, &QPushButton::clicked, this, &TShutdownFrm::CancelBtnclick);
}

TShutdownFrm::~TShutdownFrm() = default;

void TShutdownFrm::attach(const Options *options, const MessageList *messages)
{
    m_options = options;
    m_messages = messages;
}

void TShutdownFrm::startCountdown()
{
    // Calling start() on a running timer would begin its second anew and delay the next tick.
    if (!StopTimer->isActive())
        StopTimer->start();
    showCount(); // a language applied since may have given the label another caption
    show();
    raise();
    activateWindow();
}

void TShutdownFrm::StopTimerTimer()
{
    // The new count is stored only after the action: from 2 the tick stores 1, but from 1 it gets
    // n = 0 and acts while m_count is still 1.
    const int n = m_count - 1;
    if (n <= 0) {
        // Stopped before acting, because an error box that waits for the user would let a live
        // timer tick again and repeat the action.
        StopTimer->stop();
        try {
            act();
        } catch (const std::exception &e) {
            // The count stays: the next showing acts at its first tick.
            showError(QString::fromStdString(e.what()));
            return;
        }
    }
    // A count already at 0 gives n = -1, which acts but is not stored, so the label never shows a
    // negative number.
    if (n >= 0)
        m_count = n;
    showCount();
}

void TShutdownFrm::showCount()
{
    CountLabel->setText(QString::number(m_count));
    CountLabel->repaint();
}

// Reports a missing power object or an unavailable one by throwing, with message 110 as the text;
// StopTimerTimer catches it and shows the box.
void TShutdownFrm::act()
{
    if (!m_power || !m_power->available()) {
        const QString text = m_messages ? m_messages->CustomMsg(110) : QString();
        throw std::runtime_error(text.toStdString());
    }
    // A stored type other than 0, 1 or 2 names no action: nothing is done.
    if (const auto action = powerActionFor(m_options ? m_options->OpShutdownType : 0))
        m_power->perform(*action);
}

void TShutdownFrm::CancelBtnclick()
{
    StopTimer->stop();
    m_count = StartCount;
    showCount();
    hide();
}

void TShutdownFrm::showEvent(QShowEvent *event)
{
    // Spontaneous show events come from the window system, as on restoring a minimized window;
    // skipping them keeps the place the user moved it to.
    if (!event->spontaneous())
        centreOnScreen(this);
    QDialog::showEvent(event);
}
