#pragma once
// The colour scheme window. Its swatches and presets come with its own work.

#include <QDialog>

class TColorFrm : public QDialog
{
    Q_OBJECT

public:
    explicit TColorFrm(QWidget *parent = nullptr);
};
