#pragma once
// The About box. Its contents come with the box's own work.

#include <QDialog>

class TAboutFrm : public QDialog
{
    Q_OBJECT

public:
    explicit TAboutFrm(QWidget *parent = nullptr);
};
