/*
 * Draws a caption turned by an angle about the widget's centre and lets mouse events through to
 * what lies beneath.
 */
#include "JvLabel.h"

#include <QPainter>

TJvLabel::TJvLabel(const QString &name, const QString &caption, QWidget *parent)
    : QWidget(parent), m_caption(caption)
{
    setObjectName(name);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TJvLabel::setCaption(const QString &caption)
{
    m_caption = caption;
    update();
}

void TJvLabel::setAngle(int degrees)
{
    m_angle = degrees;
    update();
}

void TJvLabel::setFontColor(const QColor &c)
{
    m_color = c;
    update();
}

void TJvLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font());
    p.setPen(m_color);
    p.translate(rect().center());
    // QPainter turns clockwise for positive angles, so the minus sign makes a positive m_angle
    // turn anticlockwise.
    p.rotate(-m_angle);
    const QRect box = fontMetrics().boundingRect(m_caption);
    // Relative to the centre, a caption 60 wide starts at -30, and an ascent of 12 puts the
    // baseline 5 below.
    p.drawText(QPointF(-box.width() / 2.0, fontMetrics().ascent() / 2.0 - 1), m_caption);
}
