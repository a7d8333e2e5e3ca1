#include "Queue.h"

void Queue::append(const QString &display, const QString &entry)
{
    m_list.append(display);
    m_paths.append(entry);
    Q_EMIT changed();
}

void Queue::clear()
{
    m_list.clear();
    m_paths.clear();
    Q_EMIT changed();
}

void Queue::removeAt(qsizetype index)
{
    if (index < 0)
        return;
    if (index < m_list.size())
        m_list.removeAt(index);
    if (index < m_paths.size())
        m_paths.removeAt(index);
    Q_EMIT changed();
}

void Queue::move(qsizetype from, qsizetype to)
{
    if (from < 0 || to < 0 || from >= count() || to >= count() || from == to)
        return;
    m_list.move(from, to);
    m_paths.move(from, to);
    Q_EMIT changed();
}

void Queue::setEntries(const QStringList &displays, const QStringList &entries)
{
    m_list = displays;
    m_paths = entries;
    Q_EMIT changed();
}

void Queue::removeFirstDisplay()
{
    if (!m_list.isEmpty())
        m_list.removeFirst();
    Q_EMIT changed();
}

void Queue::insertDisplay(qsizetype index, const QString &display)
{
    m_list.insert(qBound(qsizetype(0), index, m_list.size()), display);
    Q_EMIT changed();
}

void Queue::removeFirstPath()
{
    if (!m_paths.isEmpty())
        m_paths.removeFirst();
    Q_EMIT changed();
}

void Queue::insertPath(qsizetype index, const QString &entry)
{
    m_paths.insert(qBound(qsizetype(0), index, m_paths.size()), entry);
    Q_EMIT changed();
}

void Queue::setDisplays(const QStringList &displays)
{
    m_list = displays;
    Q_EMIT changed();
}

void Queue::setPaths(const QStringList &entries)
{
    m_paths = entries;
    Q_EMIT changed();
}
