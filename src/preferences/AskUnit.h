#pragma once
// The preset-name prompt. Its field and buttons come with the prompt's own work.

#include <QDialog>

class TAskFrm : public QDialog
{
    Q_OBJECT

public:
    explicit TAskFrm(QWidget *parent = nullptr);
};
