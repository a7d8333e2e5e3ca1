/*
 * Holds the display texts and the entries behind them as two lists and reports changes through
 * signals. Picks, drops and key presses are turned into matching pairs or positions first, then go
 * through the methods that change both lists together; the single-list methods let the two differ
 * for a while. A display signal is emitted once the display list has its new state and before
 * `changed`.
 */
#include "Queue.h"

#include "LocalPath.h"
#include "QueueRules.h"

#include <sys/stat.h>

void Queue::append(const QString &display, const QString &entry)
{
    m_list.append(display);
    m_paths.append(entry);
    Q_EMIT displaysInserted(m_list.size() - 1, 1);
    Q_EMIT changed();
}

void Queue::clear()
{
    m_list.clear();
    m_paths.clear();
    Q_EMIT displaysReset();
    Q_EMIT changed();
}

void Queue::removeAt(qsizetype index)
{
    if (index < 0)
        return;
    // Each list is tested against its own length, because during a run one can be shorter than the
    // other. At displayRemoved the entry list still has its old line; only `changed` finds both
    // updated.
    if (index < m_list.size()) {
        m_list.removeAt(index);
        Q_EMIT displayRemoved(index);
    }
    if (index < m_paths.size())
        m_paths.removeAt(index);
    Q_EMIT changed();
}

void Queue::move(qsizetype from, qsizetype to)
{
    // The bounds come from the entry list, so a move relies on both lists being equally long.
    if (from < 0 || to < 0 || from >= count() || to >= count() || from == to)
        return;
    m_list.move(from, to);
    m_paths.move(from, to);
    Q_EMIT displayMoved(from, to);
    Q_EMIT changed();
}

void Queue::setEntries(const QStringList &displays, const QStringList &entries)
{
    m_list = displays;
    m_paths = entries;
    Q_EMIT displaysReset();
    Q_EMIT changed();
}

void Queue::removeFirstDisplay()
{
    if (!m_list.isEmpty()) {
        m_list.removeFirst();
        Q_EMIT displayRemoved(0);
    }
    Q_EMIT changed();
}

void Queue::insertDisplay(qsizetype index, const QString &display)
{
    const qsizetype at = qBound(qsizetype(0), index, m_list.size());
    m_list.insert(at, display);
    Q_EMIT displaysInserted(at, 1);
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
    Q_EMIT displaysReset();
    Q_EMIT changed();
}

void Queue::setPaths(const QStringList &entries)
{
    m_paths = entries;
    Q_EMIT changed();
}

void Queue::addFolder(const QString &folder)
{
    const QString entry = folderEntry(folder);
    append(entryDisplayText(entry), entry);
}

qsizetype Queue::addFiles(const QStringList &paths)
{
    QStringList displays, entries;
    for (const QString &path : paths) {
        if (isCdaFile(path))
            continue;
        displays.append(entryDisplayText(path));
        entries.append(path);
    }
    appendAll(displays, entries);
    return entries.size();
}

void Queue::addCdTrack(int drive, int track)
{
    append(cdTrackPickerText(drive, track), cdTrackEntry(drive, track));
}

qsizetype Queue::addDropped(const QList<QUrl> &urls)
{
    QStringList displays, entries;
    for (const QUrl &url : urls) {
        const QString path = LocalPath::fromUrl(url);
        // stat follows links, so a link to a folder counts as a folder, while a broken link fails
        // here and is skipped.
        struct stat st;
        if (path.isEmpty() || ::stat(LocalPath::encode(path).constData(), &st) != 0)
            continue;
        QString entry;
        if (S_ISDIR(st.st_mode))
            entry = folderEntry(path);
        else if (S_ISREG(st.st_mode) && hasDropExtension(path))
            entry = path;
        else
            continue;
        displays.append(entryDisplayText(entry));
        entries.append(entry);
    }
    appendAll(displays, entries);
    return entries.size();
}

// One change for a whole pick or drop, so the list box is refilled once, not per line.
void Queue::appendAll(const QStringList &displays, const QStringList &entries)
{
    if (entries.isEmpty())
        return;
    m_list.append(displays);
    m_paths.append(entries);
    // The sizes are read after the append: 3 lines plus 2 new ones give 5 - 2 = 3, the index of
    // the first new line.
    Q_EMIT displaysInserted(m_list.size() - displays.size(), displays.size());
    Q_EMIT changed();
}

qsizetype Queue::removeSelected(qsizetype selected)
{
    // Out of range nothing is removed: -1 comes back as -1, and an index past the end becomes -1.
    if (selected < 0 || selected >= count())
        return selected < count() ? selected : -1;
    removeAt(selected);
    // The line that moved up takes the selection. After removing index 2 of 3 lines the new last
    // line, 1, takes it, and an emptied queue gives -1.
    return selected < count() ? selected : count() - 1;
}

Queue::KeyResult Queue::keyDown(int key, Qt::KeyboardModifiers modifiers, qsizetype selected,
                                bool running)
{
    if (running)
        return {false, selected};
    if (key == Qt::Key_Delete) {
        if (count() == 0)
            return {false, selected};
        return {true, removeSelected(selected)};
    }
    // The whole set of Shift, Ctrl and Alt must be Ctrl alone; keypad and Meta do not count.
    const auto held = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if ((key != Qt::Key_Up && key != Qt::Key_Down) || held != Qt::ControlModifier)
        return {false, selected};
    const bool valid = selected >= 0 && selected < count();
    const qsizetype to = key == Qt::Key_Up ? selected - 1 : selected + 1;
    if (valid && to >= 0 && to < count()) {
        move(selected, to);
        return {true, to};
    }
    return {true, selected};
}
