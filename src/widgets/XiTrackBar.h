#pragma once
// The priority slider: a horizontal track of whole positions with tick marks below and a
// background colour of its own, which its owner sets for each position.

#include <QColor>
#include <QSlider>

class TXiTrackBar : public QSlider
{
    Q_OBJECT
    Q_PROPERTY(QColor BackColor READ BackColor WRITE setBackColor)

public:
    explicit TXiTrackBar(const QString &name, int minimum, int maximum, QWidget *parent = nullptr);

    int Position() const { return value(); }
    // Clamps to the range and raises Change also when the position stays as it is.
    void setPosition(int position);

    QColor BackColor() const { return m_backColor; }
    void setBackColor(const QColor &color);

Q_SIGNALS:
    // The position was set, by the user or by setPosition.
    void Change();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_backColor;
};
