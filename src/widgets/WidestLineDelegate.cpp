#include "WidestLineDelegate.h"

#include <QListWidget>

WidestLineDelegate::WidestLineDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

QSize WidestLineDelegate::sizeHint(const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setWidth(qMax(size.width(), m_width));
    return size;
}

bool WidestLineDelegate::widen(int width)
{
    if (width <= m_width)
        return false;
    m_width = width;
    return true;
}

void WidestLineDelegate::fitLines(QListWidget *list, const QStringList &texts)
{
    auto *widest = qobject_cast<WidestLineDelegate *>(list->itemDelegate());
    if (!widest)
        return;
    bool wider = false;
    for (const QString &text : texts)
        wider |= widest->widen(list->fontMetrics().horizontalAdvance(text) + 12);
    if (wider)
        list->doItemsLayout(); // rare: only when a line is the widest so far
}

void WidestLineDelegate::resetLines(QListWidget *list)
{
    if (auto *widest = qobject_cast<WidestLineDelegate *>(list->itemDelegate()))
        widest->reset();
}
