/*
 * Turns mouse input on two small widgets into signals and paints the banner from its current size.
 * Both mouse handlers let the Qt base class have the event first and then emit, leaving the
 * response to whatever is connected. The banner's height is fixed, so only its width follows the
 * window.
 */
#include "MainComponents.h"

#include "ProgramIcon.h"

#include <QMouseEvent>
#include <QPainter>

using namespace Qt::StringLiterals;

ClickLabel::ClickLabel(const QString &name, const QString &caption, QWidget *parent)
    : QLabel(parent)
{
    setObjectName(name);
    // Set so that a caption holding markup characters is shown as written; QLabel would otherwise
    // detect rich text by itself.
    setTextFormat(Qt::PlainText);
    setText(caption);
    setCursor(Qt::PointingHandCursor);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    // Qt sends the release to the widget that took the press, so letting go outside the label
    // cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

LogoPicture::LogoPicture(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"Logo"_s);
    setFixedHeight(Height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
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
    // With the height of 97 this is 34 pixels: 34.92, cut by int().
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
