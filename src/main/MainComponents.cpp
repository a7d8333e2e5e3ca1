#include "MainComponents.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

using namespace Qt::StringLiterals;

ClickLabel::ClickLabel(const QString &name, const QString &caption, QWidget *parent)
    : QLabel(parent)
{
    setObjectName(name);
    setTextFormat(Qt::PlainText);
    setText(caption);
    setCursor(Qt::PointingHandCursor);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

LogoPicture::LogoPicture(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"Logo"_s);
    setFixedHeight(Height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

namespace {

// The bird of the logo, centred on cx, for a picture h pixels high.
QPainterPath kestrelPath(qreal cx, qreal h)
{
    QPainterPath bird;
    bird.moveTo(cx - h * 0.55, h * 0.42);
    bird.quadTo(cx - h * 0.2, h * 0.22, cx, h * 0.45);
    bird.quadTo(cx + h * 0.2, h * 0.22, cx + h * 0.55, h * 0.42);
    bird.quadTo(cx + h * 0.2, h * 0.36, cx + h * 0.04, h * 0.58);
    bird.lineTo(cx - h * 0.04, h * 0.58);
    bird.quadTo(cx - h * 0.2, h * 0.36, cx - h * 0.55, h * 0.42);
    return bird;
}

const QColor BirdColor(0xf0, 0xb4, 0x5a);

} // namespace

QIcon programIcon()
{
    QPixmap pm(64, 64);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1d, 0x2b, 0x4a));
    p.drawRoundedRect(QRectF(0, 0, 64, 64), 12, 12);
    p.setBrush(BirdColor);
    p.translate(0, -4);
    p.drawPath(kestrelPath(32, 80));
    return QIcon(pm);
}

void LogoPicture::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    QLinearGradient sky(r.topLeft(), r.bottomLeft());
    sky.setColorAt(0, QColor(0x1d, 0x2b, 0x4a));
    sky.setColorAt(1, QColor(0x3b, 0x5b, 0x8c));
    p.fillRect(r, sky);

    // A kestrel's outline over a line of marsh, on the right.
    const qreal h = r.height();
    const qreal cx = r.right() - h * 1.1;
    p.setPen(Qt::NoPen);
    p.setBrush(BirdColor);
    p.drawPath(kestrelPath(cx, h));
    p.setPen(QPen(QColor(0x8f, 0xb3, 0x8a), 2));
    p.drawLine(QPointF(r.left(), h - 6), QPointF(r.right(), h - 6));

    QFont title = font();
    title.setPixelSize(int(h * 0.36));
    title.setBold(true);
    title.setLetterSpacing(QFont::PercentageSpacing, 108);
    p.setFont(title);
    p.setPen(QColor(0xf4, 0xf1, 0xe8));
    p.drawText(QRectF(14, 8, r.width() - 28, h * 0.5), Qt::AlignLeft | Qt::AlignVCenter,
               u"KESTRELMARCH"_s);
}

void LogoPicture::mouseDoubleClickEvent(QMouseEvent *event)
{
    QWidget::mouseDoubleClickEvent(event);
    Q_EMIT doubleClicked();
}
