/*
 * Holds the three colours for a bar's painting and requests a repaint whenever one is set; the
 * painting itself is not done here.
 */
#include "GradientBar.h"

GradientBar::GradientBar(const QColor &background, const QColor &start, const QColor &end,
                         QWidget *parent)
    : QProgressBar(parent), m_background(background), m_start(start), m_end(end)
{
}

void GradientBar::setColor(const QColor &c)
{
    m_background = c;
    update();
}

void GradientBar::setStartColor(const QColor &c)
{
    m_start = c;
    update();
}

void GradientBar::setEndColor(const QColor &c)
{
    m_end = c;
    update();
}
