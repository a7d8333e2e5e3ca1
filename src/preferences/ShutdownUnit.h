#pragma once
// The shutdown countdown window. Its countdown comes with its own work.

#include <QDialog>

class TShutdownFrm : public QDialog
{
    Q_OBJECT

public:
    explicit TShutdownFrm(QWidget *parent = nullptr);
};
