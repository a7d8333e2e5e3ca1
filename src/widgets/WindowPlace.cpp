/*
 * Moves a window by the offset from its frame's centre to its screen's.
 */
#include "WindowPlace.h"

#include <QScreen>
#include <QWidget>

void centreOnScreen(QWidget *window)
{
    if (const QScreen *s = window->screen())
        window->move(s->availableGeometry().center() - window->frameGeometry().center() +
                     window->pos());
}
