#pragma once
// The program's picture: the kestrel of the logo, on the window, the tray and, through the
// file the build writes beside the program (kestrelmarch.png), the desktop entry.

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPainterPath>

// The bird of the logo, centred on cx, for a picture h pixels high.
QPainterPath kestrelPath(qreal cx, qreal h);
inline const QColor BirdColor{0xf0, 0xb4, 0x5a};

// The icon, size pixels square.
QImage programIconImage(int size);
QIcon programIcon();
