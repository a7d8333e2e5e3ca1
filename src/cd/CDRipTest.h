#pragma once
// The track picker window. Its drive list and tracks come with the CD work.

#include <QDialog>

class TCDRipTestForm : public QDialog
{
    Q_OBJECT

public:
    explicit TCDRipTestForm(QWidget *parent = nullptr);
};
