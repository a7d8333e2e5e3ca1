#pragma once
// The log viewer. Its contents come with the viewer's own work.

#include <QDialog>

class TLogShowFrm : public QDialog
{
    Q_OBJECT

public:
    explicit TLogShowFrm(QWidget *parent = nullptr);
};
