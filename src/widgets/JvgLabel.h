#pragma once
// The About box's title: a large caption filled with a horizontal gradient, drawn over an
// automatic shadow and outlined in its text colour.

#include <QColor>
#include <QWidget>

class TJvgLabel : public QWidget
{
    Q_OBJECT
    // The language walk sets it like any caption.
    Q_PROPERTY(QString caption READ caption WRITE setCaption)

public:
    TJvgLabel(const QString &name, const QString &caption, QWidget *parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    void setTextColor(const QColor &c);
    void setGradient(const QColor &from, const QColor &to);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_caption;
    QColor m_text = Qt::yellow;
    QColor m_from = QColor(0, 128, 255);
    QColor m_to = Qt::cyan;
};
