#include "JvWaitingGradient.h"

#include <QPainter>
#include <QTimerEvent>

namespace {
constexpr int FrameMs = 30;
constexpr int BandShare = 4; // the band is a quarter of the bar
} // namespace

// The design colours: a sky-blue band over a pale blue.
TJvWaitingGradient::TJvWaitingGradient(QWidget *parent)
    : GradientBar(QColor(0xDB, 0xEE, 0xF7), QColor(0xDB, 0xEE, 0xF7), QColor(0xA6, 0xCA, 0xF0),
                  parent)
{
    setTextVisible(false);
}

void TJvWaitingGradient::showEvent(QShowEvent *event)
{
    QProgressBar::showEvent(event);
    m_timer.start(FrameMs, this);
}

void TJvWaitingGradient::hideEvent(QHideEvent *event)
{
    QProgressBar::hideEvent(event);
    m_timer.stop();
}

// The timer runs while the bar is shown; it moves the band only while the bar is busy, so
// a change of range needs no hook of its own.
void TJvWaitingGradient::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer.timerId()) {
        QProgressBar::timerEvent(event);
        return;
    }
    if (!busy())
        return;
    const int band = qMax(1, width() / BandShare);
    const int last = qMax(0, width() - band);
    m_position += m_step;
    if (m_position >= last || m_position <= 0) {
        m_position = qBound(0, m_position, last);
        m_step = -m_step;
    }
    update();
}

void TJvWaitingGradient::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, color());
    const int band = qMax(1, r.width() / BandShare);
    const int x = qBound(0, m_position, qMax(0, r.width() - band));
    QLinearGradient g(QPointF(x, 0), QPointF(x + band, 0));
    g.setColorAt(0, startColor());
    g.setColorAt(0.5, endColor());
    g.setColorAt(1, startColor());
    p.fillRect(QRect(x, r.top(), band, r.height()), g);
    p.setPen(endColor().darker(130));
    p.drawRect(r.adjusted(0, 0, -1, -1));
}
