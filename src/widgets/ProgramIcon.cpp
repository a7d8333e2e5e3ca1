/*
 * Draws the icon in code, a bird path over a rounded square, so one drawing serves whatever size
 * is asked for.
 */
#include "ProgramIcon.h"

#include <QPainter>
#include <QPixmap>

QPainterPath kestrelPath(qreal cx, qreal h)
{
    QPainterPath bird;
    // Starts at the left wing tip; the outline is mirrored about cx and is 1.1 h wide.
    bird.moveTo(cx - h * 0.55, h * 0.42);
    bird.quadTo(cx - h * 0.2, h * 0.22, cx, h * 0.45);
    bird.quadTo(cx + h * 0.2, h * 0.22, cx + h * 0.55, h * 0.42);
    bird.quadTo(cx + h * 0.2, h * 0.36, cx + h * 0.04, h * 0.58);
    bird.lineTo(cx - h * 0.04, h * 0.58);
    bird.quadTo(cx - h * 0.2, h * 0.36, cx - h * 0.55, h * 0.42);
    return bird;
}

QImage programIconImage(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0); // drawn on a grid of 64
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1d, 0x2b, 0x4a));
    p.drawRoundedRect(QRectF(0, 0, 64, 64), 12, 12);
    p.setBrush(BirdColor);
    p.translate(0, -4);
    // With h = 80 the wing tips lie at x = -12 and 76, so the image's edges cut them off.
    p.drawPath(kestrelPath(32, 80));
    return image;
}

QIcon programIcon()
{
    return QIcon(QPixmap::fromImage(programIconImage(64)));
}
