#pragma once

#include <QStringList>
#include <QStyledItemDelegate>

class QListWidget;

// With uniform item sizes a list takes every line's size from its first line; this delegate
// gives every line the width of the widest line added so far instead.
class WidestLineDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit WidestLineDelegate(QObject *parent);
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool widen(int width); // true when width is wider than every line so far
    void reset() { m_width = 0; }
    // Widens a list with this delegate to the lines' texts (a list without it is left alone).
    static void fitLines(QListWidget *list, const QStringList &texts);
    static void resetLines(QListWidget *list);

private:
    int m_width = 0;
};
