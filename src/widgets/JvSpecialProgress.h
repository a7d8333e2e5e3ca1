#pragma once
// A percent bar: a progress bar whose filled part is a gradient from the start to the end
// colour over the background colour, with the percentage written across it when its text
// is visible.

#include "GradientBar.h"

class TJvSpecialProgress : public GradientBar
{
    Q_OBJECT

public:
    explicit TJvSpecialProgress(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
