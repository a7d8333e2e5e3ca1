#pragma once
// A gradient background: fills its area from a start colour to an end colour, top to
// bottom (or left to right). The windows put one under all their other components.

#include <QColor>
#include <QWidget>

class TJvGradient : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor StartColor READ startColor WRITE setStartColor)
    Q_PROPERTY(QColor EndColor READ endColor WRITE setEndColor)

public:
    // The design colours: white to sky blue.
    explicit TJvGradient(QWidget *parent = nullptr);
    TJvGradient(const QString &name, QWidget *parent = nullptr);
    // The background of a whole window: "JvGradient1", filling window, the parent of its
    // other components.
    static TJvGradient *fillWindow(QWidget *window);

    QColor startColor() const { return m_start; }
    void setStartColor(const QColor &c);
    QColor endColor() const { return m_end; }
    void setEndColor(const QColor &c);
    void setColors(const QColor &start, const QColor &end);
    Qt::Orientation orientation() const { return m_orientation; }
    void setOrientation(Qt::Orientation o);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_start = Qt::white;
    QColor m_end = QColor(0xA6, 0xCA, 0xF0);
    Qt::Orientation m_orientation = Qt::Vertical;
};
