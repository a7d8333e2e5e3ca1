/*
 * A slider that paints its own rounded background under the standard one and turns each setting of
 * the position into a Change signal, whether or not the value moved.
 */
#include "XiTrackBar.h"

#include <QPainter>

TXiTrackBar::TXiTrackBar(const QString &name, int minimum, int maximum, QWidget *parent)
    : QSlider(Qt::Horizontal, parent), m_backColor(palette().color(QPalette::Window))
{
    setObjectName(name);
    setRange(minimum, maximum);
    setSingleStep(1);
    setPageStep(1);
    setTickInterval(1);
    setTickPosition(QSlider::TicksBelow);
    setCursor(Qt::PointingHandCursor);
    // Connected after setRange, so a value moved into the range here raises no Change.
    connect(this, &QSlider::valueChanged, this, &TXiTrackBar::Change);
}

void TXiTrackBar::setPosition(int position)
{
    // setValue signals only a real change, so an equal value raises Change directly. In a range of
    // 0 to 4, 9 becomes 4.
    const int clamped = qBound(minimum(), position, maximum());
    if (clamped == value())
        Q_EMIT Change();
    else
        setValue(clamped);
}

void TXiTrackBar::setBackColor(const QColor &color)
{
    m_backColor = color;
    update();
}

void TXiTrackBar::paintEvent(QPaintEvent *event)
{
    {
        // The inner block ends this painter before QSlider opens its own on the same widget.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(m_backColor.darker(130));
        p.setBrush(m_backColor);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    }
    QSlider::paintEvent(event);
}
