#pragma once
// The main window. For now it holds the message list and opens and closes cleanly; its
// components, options and queue come with the main window's own work.

#include "MessageList.h"

#include <QMainWindow>

class TMainFrm : public QMainWindow
{
    Q_OBJECT

public:
    explicit TMainFrm(QWidget *parent = nullptr);

    MessageList CustomMessages;
    QString CustomMsg(int n) const { return CustomMessages.CustomMsg(n); }
};
