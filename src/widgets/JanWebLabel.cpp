/*
 * Turns a left click released inside an enabled label into a call of the opener, and passes its
 * result on through linkOpened. The look follows the enabled state, set at construction and again
 * on each change of it.
 */
#include "JanWebLabel.h"

#include "Browser.h"

#include <QEvent>
#include <QMouseEvent>
#include <QUrl>

TjanWebLabel::TjanWebLabel(const QString &name, QWidget *parent)
    : QLabel(parent), m_open(&Browser::open)
{
    setObjectName(name);
    setTextFormat(Qt::PlainText);
    updateLook();
}

void TjanWebLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    // Without a target (an address that is not plain) the click does nothing.
    if (!isEnabled() || m_target.isEmpty() || event->button() != Qt::LeftButton ||
        !rect().contains(event->position().toPoint()))
        return;
    Q_EMIT linkOpened(m_open(QUrl(m_target)));
}

void TjanWebLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // updateLook sets font and palette, which raise change events of their own; reacting to
    // EnabledChange alone keeps it from calling itself.
    if (event->type() == QEvent::EnabledChange)
        updateLook();
}

void TjanWebLabel::updateLook()
{
    QFont f = font();
    f.setUnderline(isEnabled());
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::Active, QPalette::WindowText, Qt::blue);
    p.setColor(QPalette::Inactive, QPalette::WindowText, Qt::blue);
    setPalette(p);
    setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}
