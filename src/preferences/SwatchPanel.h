#pragma once
// One swatch of the colour window: a panel showing one colour of the scheme, which a mouse
// drag carries to another swatch. The window decides what a drag over it and a drop do.

#include "ColorPreset.h"

#include <QFrame>

#include <functional>

class SwatchPanel : public QFrame
{
    Q_OBJECT

public:
    SwatchPanel(const QString &name, int swatch, QWidget *parent = nullptr);

    int swatch() const { return m_swatch; }
    TColor color() const { return m_color; }
    void setColor(TColor c);

    // Whether a drop of source is accepted here, and the drop itself.
    std::function<bool(QObject *source)> dragOver;
    std::function<void(SwatchPanel *target, QObject *source)> dropped;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    int m_swatch;
    TColor m_color = ColorPreset::clBtnFace;
    QPoint m_pressAt;
    bool m_pressed = false;
};
