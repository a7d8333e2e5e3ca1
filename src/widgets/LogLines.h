#pragma once
// The event log's list of lines. A list view lays every line out again whenever one is
// added, so a log that grows by thousands of lines during a long run costs more at every
// line; this list appends a line at the same cost however long it is. Lines are never
// wrapped (the list scrolls sideways), never edited, and there is no selection.

#include <QPlainTextEdit>
#include <QStringList>

class LogLines : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit LogLines(QWidget *parent = nullptr);

    // Appends a line and scrolls to it. A line break inside the text is shown as U+FFFD,
    // so one call is always one line.
    void addLine(const QString &text) { addLines({text}); }
    void addLines(const QStringList &texts);
    void clear();
    int count() const { return m_count; }
    QString line(int index) const;
    QStringList lines() const;

private:
    int m_count = 0;
};
