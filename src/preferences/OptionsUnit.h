#pragma once
// The options dialog. Its controls come with the dialog's own work.

#include <QDialog>

class TOptionsFrm : public QDialog
{
    Q_OBJECT

public:
    explicit TOptionsFrm(QWidget *parent = nullptr);
};
