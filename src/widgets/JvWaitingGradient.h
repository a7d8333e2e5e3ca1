#pragma once
// A waiting bar: a band of gradient that runs to and fro over a background while the
// bar is busy, telling that something goes on without telling how far. It keeps
// QProgressBar's interface: an empty range (0, 0) is busy and moves, any other stands
// still where the band last was.

#include "GradientBar.h"

#include <QBasicTimer>

class TJvWaitingGradient : public GradientBar
{
    Q_OBJECT

public:
    explicit TJvWaitingGradient(QWidget *parent = nullptr);

    // Busy: the range is empty, so the band moves.
    bool busy() const { return minimum() == 0 && maximum() == 0; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QBasicTimer m_timer;
    int m_position = 0; // the band's left edge, in pixels
    int m_step = 4;
};
