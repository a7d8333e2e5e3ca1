#pragma once
// Ends the program at the first expose event of the window it watches: the window is on
// screen.
#include <QCoreApplication>
#include <QEvent>

class FirstExpose : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Expose)
            QCoreApplication::quit();
        return false;
    }
};
