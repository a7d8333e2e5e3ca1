#pragma once
// Small widgets the main window is built from: a label that reports clicks and the logo
// banner; with them the component stand-ins from src/widgets it uses (colour button,
// gradient background, percent and waiting bars).

#include "JanColorButton.h"
#include "JvGradient.h"
#include "JvSpecialProgress.h"
#include "JvWaitingGradient.h"

#include <QLabel>
#include <QWidget>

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
