/*
 * Fills the widget with a two-colour linear gradient, repainted when a colour or the orientation
 * is set. Both single-colour setters go through setColors, which skips the repaint when nothing
 * differs.
 */
#include "JvGradient.h"

#include <QPainter>
#include <QVBoxLayout>

TJvGradient::TJvGradient(QWidget *parent) : QWidget(parent) {}

TJvGradient::TJvGradient(const QString &name, QWidget *parent) : TJvGradient(parent)
{
    setObjectName(name);
}

TJvGradient *TJvGradient::fillWindow(QWidget *window)
{
    // The window must not have a layout yet, as a widget takes only one. Zero margins let the
    // gradient reach the edges; callers lay out their components inside the returned widget.
    auto *outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *gradient = new TJvGradient(QStringLiteral("JvGradient1"), window);
    outer->addWidget(gradient);
    return gradient;
}

void TJvGradient::setStartColor(const QColor &c)
{
    setColors(c, m_end);
}

void TJvGradient::setEndColor(const QColor &c)
{
    setColors(m_start, c);
}

void TJvGradient::setColors(const QColor &start, const QColor &end)
{
    if (start == m_start && end == m_end)
        return;
    m_start = start;
    m_end = end;
    update();
}

void TJvGradient::setOrientation(Qt::Orientation o)
{
    m_orientation = o;
    update();
}

void TJvGradient::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect r = rect();
    QLinearGradient g(r.topLeft(), m_orientation == Qt::Vertical ? r.bottomLeft() : r.topRight());
    g.setColorAt(0, m_start);
    g.setColorAt(1, m_end);
    p.fillRect(r, g);
}
