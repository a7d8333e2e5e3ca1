#pragma once
// The windows' font: Tahoma at a size in points, or the nearest sans serif this desktop has.

#include <QFont>

inline QFont tahomaFont(int points)
{
    QFont f(QStringLiteral("Tahoma"));
    f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"),
                   QStringLiteral("Liberation Sans")});
    f.setPointSize(points);
    return f;
}

// The same font at a size in pixels, as the main window and the options dialog are laid out.
inline QFont tahomaPixelFont(int pixels)
{
    QFont f = tahomaFont(8);
    f.setPixelSize(pixels);
    return f;
}
