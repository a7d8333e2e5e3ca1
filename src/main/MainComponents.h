#pragma once
// Small widgets the main window is built from: the colour button (a plain push button
// until the themed one replaces it), a label that reports clicks, the logo banner and the
// gradient background.

#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

class ColorButton : public QPushButton
{
    Q_OBJECT

public:
    explicit ColorButton(const QString &name, const QString &caption, QWidget *parent = nullptr);
    // Room beside the caption, so that a translated caption never touches the border.
    QSize sizeHint() const override;
};

// A label that can be clicked, like the label beside the shutdown box.
class ClickLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ClickLabel(const QString &name, const QString &caption, QWidget *parent = nullptr);

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

// The logo across the top of the window: drawn, not loaded, so it scales with the window's
// width. The title label sits on its lower left.
class LogoPicture : public QWidget
{
    Q_OBJECT

public:
    static constexpr int Height = 97;
    explicit LogoPicture(QWidget *parent = nullptr);

Q_SIGNALS:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};

// The window's background: a vertical gradient between two colours of the scheme.
class GradientBackground : public QWidget
{
    Q_OBJECT

public:
    explicit GradientBackground(QWidget *parent = nullptr);
    void setColors(const QColor &top, const QColor &bottom);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_top;
    QColor m_bottom;
};

// The program's icon (window and tray), drawn like the logo's bird.
QIcon programIcon();
