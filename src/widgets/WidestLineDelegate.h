#pragma once

#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QStringList>
#include <QStyledItemDelegate>

#include <map>

class QListWidget;

// With uniform item sizes a list takes every line's size from its first line; this delegate
// gives every line the width of the widest line the list holds instead. It counts the lines
// of each width, so a line added or removed is measured once, never the whole list again.
class WidestLineDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit WidestLineDelegate(QObject *parent);
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // A line of this width added / removed; true when the widest width changed by it.
    bool widen(int width);
    bool narrow(int width);
    int widest() const { return m_widths.empty() ? 0 : m_widths.rbegin()->first; }
    void reset() { m_widths.clear(); }
    // A list with this delegate gained / lost lines of these texts (a list without it is
    // left alone); its lines are laid out again only when the widest width changed.
    static void fitLines(QListWidget *list, const QStringList &texts);
    static void dropLines(QListWidget *list, const QStringList &texts);
    static void resetLines(QListWidget *list);

private:
    static void changeLines(QListWidget *list, const QStringList &texts,
                            bool (WidestLineDelegate::*change)(int));

    std::map<int, qsizetype> m_widths; // width -> number of lines of that width
};

// A list's lines drawn plainly and quickly: the whole line in its background colour (the
// list's base colour when it has none), the highlight colour when it is selected, and the
// text margin pixels from the line's left edge. Each text's laid-out glyphs are kept, so a
// list that is drawn again and again while it scrolls shapes each line once.
class PlainLineDelegate : public WidestLineDelegate
{
    Q_OBJECT

public:
    PlainLineDelegate(QObject *parent, int margin);
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    int m_margin;
    mutable QHash<QString, QStaticText> m_laidOut;
    mutable QFont m_laidOutFont;
};

// The results list's lines, as an owner-drawn list box draws them: the text at the line's
// top left corner without any margin, each line as high as the font.
class ResultLineDelegate : public PlainLineDelegate
{
    Q_OBJECT

public:
    explicit ResultLineDelegate(QObject *parent) : PlainLineDelegate(parent, 0) {}
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
