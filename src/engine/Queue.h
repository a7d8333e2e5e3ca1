#pragma once
// The queue: two parallel lists, the display texts shown in the queue list box and the full
// entries (file paths, folders ending with "/", CD tracks "0:5.cda"). Outside a run they hold
// as many lines as each other, in the same order; during a run the check run removes their
// top lines at its own moments. The window only shows what the signals report: each change
// of the display texts is reported as it is (lines inserted, one line removed, one moved, or
// all replaced), so a view follows it line by line instead of refilling itself.

#include <QObject>
#include <QStringList>
#include <QUrl>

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

    // What the user adds, each as display text and entry together (forms in QueueRules.h).
    // No entry is looked for among those already queued: the same one may stand twice.
    void addFolder(const QString &folder); // the folder dialog's pick
    // The file dialog's picks, in order. A ".cda" file is left out: the run reads that
    // extension as a CD track entry, which a file path is not. Returns the number queued.
    qsizetype addFiles(const QStringList &paths);
    void addCdTrack(int drive, int track); // the track picker's form
    // A drop, in the order of the drop: folders (and links to folders) always pass, as one
    // entry each; regular files only with one of the five audio extensions; anything else
    // (other files, sockets, broken links, remote addresses) is left out without a word.
    // Returns the number queued.
    qsizetype addDropped(const QList<QUrl> &urls);

    // The list box's edits around its selected line (-1: none); each returns the line to
    // select afterwards. With no line selected nothing changes.
    qsizetype removeSelected(qsizetype selected);
    struct KeyResult
    {
        bool consumed; // the key is used up; the list box must not act on it
        qsizetype selected;
    };
    // Delete (with any modifiers) removes; Ctrl+Up and Ctrl+Down, with no Shift or Alt,
    // move the selected entry and are used up even where nothing can move. While a run is
    // in progress nothing happens and every key passes on.
    KeyResult keyDown(int key, Qt::KeyboardModifiers modifiers, qsizetype selected, bool running);

Q_SIGNALS:
    // The display texts: count lines inserted at index; the line at index removed; the line
    // at from now stands at to; every line replaced (cleared included). Each comes before
    // the change's `changed`.
    void displaysInserted(qsizetype index, qsizetype count);
    void displayRemoved(qsizetype index);
    void displayMoved(qsizetype from, qsizetype to);
    void displaysReset();
    // Emitted after every change of either list.
    void changed();

private:
    void appendAll(const QStringList &displays, const QStringList &entries);

    QStringList m_list;
    QStringList m_paths;
};
