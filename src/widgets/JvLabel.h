#pragma once
// A label that paints its caption turned by an angle, such as a watermark across a
// picture. It is not a standard label: the colour scheme leaves its colour alone.

#include <QColor>
#include <QWidget>

class TJvLabel : public QWidget
{
    Q_OBJECT
    // The language walk sets it like any caption.
    Q_PROPERTY(QString caption READ caption WRITE setCaption)

public:
    TJvLabel(const QString &name, const QString &caption, QWidget *parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    // Degrees, counter-clockwise.
    int angle() const { return m_angle; }
    void setAngle(int degrees);
    QColor fontColor() const { return m_color; }
    void setFontColor(const QColor &c);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_caption;
    int m_angle = 0;
    QColor m_color = Qt::black;
};
