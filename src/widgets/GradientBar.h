#pragma once
// What the waiting bar and the percent bar share: a progress bar drawn by us in three
// colours, a background and the two ends of a gradient. Keeps QProgressBar's interface.

#include <QColor>
#include <QProgressBar>

class GradientBar : public QProgressBar
{
    Q_OBJECT
    Q_PROPERTY(QColor Color READ color WRITE setColor)
    Q_PROPERTY(QColor StartColor READ startColor WRITE setStartColor)
    Q_PROPERTY(QColor EndColor READ endColor WRITE setEndColor)

public:
    GradientBar(const QColor &background, const QColor &start, const QColor &end,
                QWidget *parent = nullptr);

    QColor color() const { return m_background; }
    void setColor(const QColor &c);
    QColor startColor() const { return m_start; }
    void setStartColor(const QColor &c);
    QColor endColor() const { return m_end; }
    void setEndColor(const QColor &c);

private:
    QColor m_background;
    QColor m_start;
    QColor m_end;
};
