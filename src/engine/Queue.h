#pragma once
// The queue: two parallel lists, the display texts shown in the queue list box and the full
// entries (file paths, folders ending with "/", CD tracks "0:5.cda"). Outside a run they hold
// as many lines as each other, in the same order; during a run the check run removes their
// top lines at its own moments. The window only shows what `changed` reports.

#include <QObject>
#include <QStringList>

class Queue : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    const QStringList &QueueList() const { return m_list; }
    const QStringList &QueuePaths() const { return m_paths; }
    qsizetype count() const { return m_paths.size(); }

    void append(const QString &display, const QString &entry);
    void clear();
    // Both lists at once.
    void removeAt(qsizetype index);
    void move(qsizetype from, qsizetype to);
    void setEntries(const QStringList &displays, const QStringList &entries);

    // One list alone, as the check run updates them at different moments.
    void removeFirstDisplay();
    void insertDisplay(qsizetype index, const QString &display);
    void removeFirstPath();
    void insertPath(qsizetype index, const QString &entry);
    void setDisplays(const QStringList &displays);
    void setPaths(const QStringList &entries);

Q_SIGNALS:
    // Emitted after every change of either list.
    void changed();

private:
    QStringList m_list;
    QStringList m_paths;
};
