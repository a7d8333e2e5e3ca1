#include "LogLines.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

LogLines::LogLines(QWidget *parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    document()->setDocumentMargin(1);
    // A drop on the log is a drop on the window it stands in, not text for the log.
    setAcceptDrops(false);
    viewport()->setAcceptDrops(false);
}

void LogLines::addLines(const QStringList &texts)
{
    if (texts.isEmpty())
        return;
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock(); // one change of the document, laid out once
    for (QString shown : texts) {
        for (QChar &c : shown) {
            if (c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator ||
                c == QChar::LineSeparator)
                c = QChar::ReplacementCharacter;
        }
        if (m_count > 0)
            cursor.insertBlock(); // the empty log is one empty block: the first line fills it
        cursor.insertText(shown);
        ++m_count;
    }
    cursor.endEditBlock();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void LogLines::clear()
{
    QPlainTextEdit::clear();
    m_count = 0;
}

QString LogLines::line(int index) const
{
    if (index < 0 || index >= m_count)
        return {};
    return document()->findBlockByNumber(index).text();
}

QStringList LogLines::lines() const
{
    QStringList out;
    out.reserve(m_count);
    for (QTextBlock b = document()->begin(); b.isValid() && out.size() < m_count; b = b.next())
        out << b.text();
    return out;
}
