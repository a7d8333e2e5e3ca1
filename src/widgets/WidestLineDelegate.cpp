/*
 * Keeps a count of line widths for a list and reports the greatest as the width of each line, then
 * paints the lines from prepared text. Callers pass the texts they add or remove to fitLines and
 * dropLines, which measure them, update the counts and lay the list out again if the maximum
 * moved. The counts are not read from the list, so they hold only while each change to it is
 * reported.
 */
#include "WidestLineDelegate.h"

#include <QListWidget>
#include <QPainter>

namespace {

// Measured in the list's current font: a text must measure the same when dropped as when added, or
// narrow looks up another width.
int lineWidth(const QListWidget *list, const QString &text)
{
    return list->fontMetrics().horizontalAdvance(text) + 12;
}

} // namespace

WidestLineDelegate::WidestLineDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

QSize WidestLineDelegate::sizeHint(const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setWidth(qMax(size.width(), widest()));
    return size;
}

// With widths 80 and 120 counted, another 120 returns false and a 150 returns true.
bool WidestLineDelegate::widen(int width)
{
    const int before = widest();
    ++m_widths[width];
    return width > before;
}

// A width that was not counted is ignored. With two lines of 120 and one of 80, the first 120
// removed changes nothing; the second erases the entry, which widest() would otherwise still find,
// and the maximum falls to 80.
bool WidestLineDelegate::narrow(int width)
{
    const auto it = m_widths.find(width);
    if (it == m_widths.end())
        return false;
    const int before = widest();
    if (--it->second == 0)
        m_widths.erase(it);
    return widest() != before;
}

void WidestLineDelegate::fitLines(QListWidget *list, const QStringList &texts)
{
    changeLines(list, texts, &WidestLineDelegate::widen);
}

void WidestLineDelegate::dropLines(QListWidget *list, const QStringList &texts)
{
    changeLines(list, texts, &WidestLineDelegate::narrow);
}

void WidestLineDelegate::changeLines(QListWidget *list, const QStringList &texts,
                                     bool (WidestLineDelegate::*change)(int))
{
    auto *widest = qobject_cast<WidestLineDelegate *>(list->itemDelegate());
    if (!widest)
        return;
    // Gathered over the whole batch, so many lines cost one layout at most; |= does not
    // short-circuit, so each text is still counted.
    bool changed = false;
    for (const QString &text : texts)
        changed |= (widest->*change)(lineWidth(list, text));
    if (changed)
        list->doItemsLayout(); // only when the widest width changed
}

// Asks for no layout: the next line fitted is wider than 0 and brings one.
void WidestLineDelegate::resetLines(QListWidget *list)
{
    if (auto *widest = qobject_cast<WidestLineDelegate *>(list->itemDelegate()))
        widest->reset();
}

PlainLineDelegate::PlainLineDelegate(QObject *parent, int margin)
    : WidestLineDelegate(parent), m_margin(margin)
{
}

void PlainLineDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    // The system's highlight, whether or not the list has the focus.
    const bool selected = option.state & QStyle::State_Selected;
    QColor brush = option.palette.color(QPalette::Active, QPalette::Base);
    QColor pen = option.palette.color(QPalette::Active, QPalette::Text);
    if (selected) {
        brush = option.palette.color(QPalette::Active, QPalette::Highlight);
        pen = option.palette.color(QPalette::Active, QPalette::HighlightedText);
    } else if (const QVariant background = index.data(Qt::BackgroundRole);
               background.canConvert<QBrush>() && background.value<QBrush>().style() != Qt::NoBrush) {
        brush = background.value<QBrush>().color();
    }
    const QString text = index.data(Qt::DisplayRole).toString();
    // Prepared glyphs belong to one font, and the key is the text alone, so a new font empties the
    // store.
    if (m_laidOutFont != option.font || m_laidOut.size() > 4096) {
        m_laidOut.clear(); // a bound, not a cache policy: the lines on screen come back at once
        m_laidOutFont = option.font;
    }
    auto it = m_laidOut.find(text);
    if (it == m_laidOut.end()) {
        QStaticText laidOut(text);
        laidOut.setTextFormat(Qt::PlainText);
        laidOut.prepare(QTransform(), option.font);
        it = m_laidOut.insert(text, laidOut);
    }
    painter->save();
    painter->fillRect(option.rect, brush);
    painter->setFont(option.font);
    painter->setPen(pen);
    const int top = option.rect.top() + (option.rect.height() - option.fontMetrics.height()) / 2;
    // drawStaticText takes the top left corner, not the baseline, so top needs no ascent.
    painter->drawStaticText(QPoint(option.rect.left() + m_margin, top), *it);
    painter->restore();
}

// With this height the centring in paint comes to 0, which puts the text at the line's top.
QSize ResultLineDelegate::sizeHint(const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    // A line is as high as the font: no margin above or below its text.
    return {WidestLineDelegate::sizeHint(option, index).width(), option.fontMetrics.height()};
}
