/*
 * Paints a push button wholly from its own colours instead of the platform style. The setters
 * store a colour and request a repaint only when it differs. On painting, currentFace and
 * currentText choose the colour pair from the same state, with pressed or checked before hover and
 * hover before rest, and paintEvent derives the sheen, border and focus ring from that face. Both
 * choosers must keep the same order of cases, or a face would appear with another state's text
 * colour.
 */
#include "JanColorButton.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>

TjanColorButton::TjanColorButton(QWidget *parent) : QPushButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the button, while a mouse click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setAutoDefault(false); // Enter in a dialog presses no button unless one is the default
}

TjanColorButton::TjanColorButton(const QString &name, const QString &caption, QWidget *parent)
    : TjanColorButton(parent)
{
    setObjectName(name);
    setText(caption);
}

namespace {

void assign(QColor &field, const QColor &c, QWidget *w)
{
    if (field == c)
        return;
    field = c;
    w->update();
}

// Mixes b into a by t (0: a, 1: b), alpha included.
QColor mix(const QColor &a, const QColor &b, qreal t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

} // namespace

void TjanColorButton::setColor(const QColor &c)
{
    assign(m_face, c, this);
}

void TjanColorButton::setHotColor(const QColor &c)
{
    assign(m_hot, c, this);
}

void TjanColorButton::setDownColor(const QColor &c)
{
    assign(m_down, c, this);
}

void TjanColorButton::setFontColor(const QColor &c)
{
    assign(m_font, c, this);
}

void TjanColorButton::setHotFontColor(const QColor &c)
{
    assign(m_hotFont, c, this);
}

void TjanColorButton::setDownFontColor(const QColor &c)
{
    assign(m_downFont, c, this);
}

void TjanColorButton::setHotTrack(bool on)
{
    if (m_hotTrack == on)
        return;
    m_hotTrack = on;
    update();
}

bool TjanColorButton::hot() const
{
    // A disabled button is never hot, so it falls back to the rest colours even with the mouse
    // over it.
    return m_hotTrack && isEnabled() && (m_mouseInside || underMouse());
}

QColor TjanColorButton::currentFace() const
{
    // Checked counts as pressed, so a checkable button keeps its down colour after the mouse is
    // released.
    if (isEnabled() && (isDown() || isChecked()))
        return m_down;
    return hot() ? m_hot : m_face;
}

QColor TjanColorButton::currentText() const
{
    if (isEnabled() && (isDown() || isChecked()))
        return m_downFont;
    return hot() ? m_hotFont : m_font;
}

QSize TjanColorButton::sizeHint() const
{
    const QSize hint = QPushButton::sizeHint();
    // A style hint of 50 by 20 becomes 80 by 24, and one of 90 by 30 becomes 106 by 30.
    return {qMax(hint.width() + 16, 80), qMax(hint.height(), 24)};
}

QSize TjanColorButton::minimumSizeHint() const
{
    const QSize hint = QPushButton::minimumSizeHint();
    // The width gets no extra room here, so a tight layout may shrink the button below its
    // preferred width.
    return {hint.width(), qMax(hint.height(), 24)};
}

void TjanColorButton::enterEvent(QEnterEvent *event)
{
    QPushButton::enterEvent(event);
    m_mouseInside = true;
    update();
}

void TjanColorButton::leaveEvent(QEvent *event)
{
    QPushButton::leaveEvent(event);
    m_mouseInside = false;
    update();
}

void TjanColorButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inward puts the one-pixel border on pixel centres, where antialiasing draws it
    // sharp and inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool pressed = isEnabled() && (isDown() || isChecked());
    const QColor face = currentFace();

    // A flat face with a soft sheen on its upper half; pressed buttons lose the sheen.
    QPainterPath shape;
    shape.addRoundedRect(r, 3, 3);
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    if (pressed) {
        fill.setColorAt(0, face.darker(106));
        fill.setColorAt(1, face);
    } else {
        fill.setColorAt(0, mix(face, Qt::white, 0.35));
        fill.setColorAt(0.5, face);
        fill.setColorAt(1, face.darker(104));
    }
    p.fillPath(shape, fill);
    QColor border = face.darker(isEnabled() ? 150 : 125);
    // darker() keeps the alpha, so a fully transparent face would give an invisible border; the
    // palette supplies one instead.
    if (face.alpha() == 0)
        border = palette().color(QPalette::Mid);
    p.setPen(QPen(border, 1));
    p.drawPath(shape);
    if (hasFocus() || isDefault()) {
        p.setPen(QPen(mix(border, face, 0.3), 1));
        p.drawRoundedRect(r.adjusted(1.5, 1.5, -1.5, -1.5), 2, 2);
    }

    // The caption, and the icon before it when there is one.
    QColor text = currentText();
    if (!isEnabled())
        text = mix(face, text, 0.55); // greyed, but still readable on the disabled face
    QRect content = rect().adjusted(4, 2, -4, -2);
    // The caption and icon move down one pixel with the press.
    if (pressed)
        content.translate(0, 1);
    if (!icon().isNull()) {
        const QSize is = iconSize();
        const int textWidth = fontMetrics().horizontalAdvance(this->text());
        const int total = is.width() + (this->text().isEmpty() ? 0 : 4 + textWidth);
        // Icon, gap and caption are centred as one group. In a button 100 wide the content is 92;
        // a 16-pixel icon and a 40-pixel caption total 60, so x is 4 + 16 = 20. When the group is
        // too wide, qMax keeps the icon at the left edge.
        const int x = content.left() + qMax(0, (content.width() - total) / 2);
        const QRect iconRect(x, content.top() + (content.height() - is.height()) / 2, is.width(),
                             is.height());
        icon().paint(&p, iconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
        content.setLeft(iconRect.right() + 4);
        p.setPen(text);
        p.drawText(content, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, this->text());
        return;
    }
    p.setPen(text);
    p.drawText(content, Qt::AlignCenter | Qt::TextShowMnemonic, this->text());
}
