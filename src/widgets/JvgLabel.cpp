/*
 * Paints one caption as a vector path in three layers, shadow, gradient fill and outline, centred
 * in the widget. The setters store a value and ask for a repaint; paintEvent works out the rest
 * afresh from the fields, the font and the widget's size.
 */
#include "JvgLabel.h"

#include <QPainter>
#include <QPainterPath>

TJvgLabel::TJvgLabel(const QString &name, const QString &caption, QWidget *parent)
    : QWidget(parent), m_caption(caption)
{
    setObjectName(name);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TJvgLabel::setCaption(const QString &caption)
{
    m_caption = caption;
    // The size hint depends on the caption, so the layout has to ask for it again.
    updateGeometry();
    update();
}

void TJvgLabel::setTextColor(const QColor &c)
{
    m_text = c;
    update();
}

void TJvgLabel::setGradient(const QColor &from, const QColor &to)
{
    m_from = from;
    m_to = to;
    update();
}

QSize TJvgLabel::sizeHint() const
{
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(m_caption) + 12, fm.height() + 8};
}

void TJvgLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF fm(font());
    const qreal w = fm.horizontalAdvance(m_caption);
    // addText takes the baseline, hence the ascent added to the centred top edge.
    const QPointF origin((width() - w) / 2, (height() - fm.height()) / 2 + fm.ascent());
    QPainterPath text;
    text.addText(origin, font(), m_caption);

    // The shadow falls a few pixels down and to the right.
    const qreal offset = qMax<qreal>(2, fm.height() / 16);
    p.fillPath(text.translated(offset, offset), QColor(0, 0, 0, 140));
    QLinearGradient fill(origin.x(), 0, origin.x() + w, 0);
    fill.setColorAt(0, m_from);
    fill.setColorAt(1, m_to);
    p.fillPath(text, fill);
    // The outline is at least 1 pixel wide; a font 80 pixels high gets 2.
    p.setPen(QPen(m_text, qMax<qreal>(1, fm.height() / 40)));
    p.drawPath(text);
}
