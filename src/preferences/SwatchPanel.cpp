/*
 * Paints one colour as a framed chip and runs both ends of a drag between such chips. A left press
 * records its position, and a move far enough from it starts a QDrag with this panel as its
 * source. The panel under the mouse then asks its dragOver callback about that source and, on
 * release, passes itself and the source to dropped. No colour is changed here by a drop; that is
 * left to the callback.
 */
#include "SwatchPanel.h"

#include "ColorScheme.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {
const QString SwatchMime = u"application/x-kestrelmarch-swatch"_s;
}

SwatchPanel::SwatchPanel(const QString &name, int swatch, QWidget *parent)
    : QFrame(parent), m_swatch(swatch)
{
    setObjectName(name);
    setAcceptDrops(true);
    setFrameShape(QFrame::Box);
    setCursor(Qt::OpenHandCursor);
    setMinimumSize(44, 20);
}

void SwatchPanel::setColor(TColor c)
{
    m_color = c;
    setToolTip(ColorPreset::colorToString(c));
    update();
}

void SwatchPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // drawRect with a one-pixel pen reaches one pixel past the rectangle's width and height, so a
    // 44-pixel panel needs a width of 43 to keep its right edge visible.
    const QRect r = rect().adjusted(0, 0, -1, -1);
    p.fillRect(r, ColorScheme::toQColor(m_color));
    p.setPen(QColor(0x50, 0x50, 0x50));
    p.drawRect(r);
    p.setPen(QColor(255, 255, 255, 140));
    p.drawRect(r.adjusted(1, 1, -1, -1));
}

void SwatchPanel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        m_pressAt = event->position().toPoint();
    }
    QFrame::mousePressEvent(event);
}

void SwatchPanel::mouseMoveEvent(QMouseEvent *event)
{
    // Small movements stay a click: with a drag distance of 10, moving 6 right and 3 down gives 9
    // and starts nothing.
    if (!m_pressed || !(event->buttons() & Qt::LeftButton) ||
        (event->position().toPoint() - m_pressAt).manhattanLength() <
            QApplication::startDragDistance()) {
        QFrame::mouseMoveEvent(event);
        return;
    }
    // Cleared before exec(), which blocks until the drag ends and may take the release with it;
    // another drag needs a new press.
    m_pressed = false;
    auto *data = new QMimeData;
    data->setData(SwatchMime, objectName().toUtf8());
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    QPixmap chip(24, 16);
    chip.fill(ColorScheme::toQColor(m_color));
    drag->setPixmap(chip);
    drag->exec(Qt::CopyAction);
}

void SwatchPanel::dragEnterEvent(QDragEnterEvent *event)
{
    // The source is null for a drag from another application, so the callback must cope with null.
    // Without a callback the drag is refused.
    if (dragOver && dragOver(event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void SwatchPanel::dragMoveEvent(QDragMoveEvent *event)
{
    if (dragOver && dragOver(event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void SwatchPanel::dropEvent(QDropEvent *event)
{
    if (dropped)
        dropped(this, event->source());
    event->acceptProposedAction();
}
