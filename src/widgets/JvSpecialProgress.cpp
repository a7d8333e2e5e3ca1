#include "JvSpecialProgress.h"

#include <QPainter>

// The design colours: sky blue, filling towards a pale blue.
TJvSpecialProgress::TJvSpecialProgress(QWidget *parent)
    : GradientBar(QColor(0xA6, 0xCA, 0xF0), QColor(0xA6, 0xCA, 0xF0), QColor(0xDB, 0xEE, 0xF7),
                  parent)
{
}

void TJvSpecialProgress::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect r = rect();
    const QColor border = color().darker(140);
    p.fillRect(r, color());

    const qint64 span = qint64(maximum()) - minimum();
    const qreal fraction =
        span > 0 ? qBound(0.0, qreal(value() - minimum()) / qreal(span), 1.0) : 0.0;
    const QRect inner = r.adjusted(1, 1, -1, -1);
    const int filled = int(inner.width() * fraction + 0.5);
    if (filled > 0) {
        // The gradient spans the whole bar; the filled part shows as much of it as is done.
        QLinearGradient g(inner.topLeft(), inner.topRight());
        g.setColorAt(0, startColor());
        g.setColorAt(1, endColor());
        p.fillRect(QRect(inner.left(), inner.top(), filled, inner.height()), g);
        p.setPen(endColor().darker(115));
        p.drawLine(inner.left() + filled - 1, inner.top(), inner.left() + filled - 1,
                   inner.bottom());
    }
    p.setPen(border);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    if (isTextVisible() && r.height() >= fontMetrics().height() - 2) {
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(r, Qt::AlignCenter, text());
    }
}
