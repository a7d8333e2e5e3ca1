#pragma once
// The run's results: every verdict as a colour-coded line of the results list, the folder
// slots that count each folder's results and collect its summary text, and the album
// conclusion made when the run leaves a folder for good. The window only shows the lines
// it is given (RunHost::addResult); the slots and line kinds have no fixed limit.

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class MessageList;

// The colour kind of a results-list line.
enum class ItemKind : quint8 { CDDA = 0, MPEG = 1, Error = 2, AlbumHeader = 3, Other = 255 };

// The background colour of a line of that kind as 0xRRGGBB; Other gives no colour of its own
// (the list's window colour), which resultKindColor reports as -1.
qint64 resultKindColor(ItemKind kind);

struct DirectorySlot
{
    QString Directory;
    int ProbabilitySum = 0;
    int AnalysedCount = 0;
    int TotalCount = 0;
    QString Summary; // "name|WORD|p%" lines joined by a carriage return, names as logLineText gives them
};

// The last count components of a folder path ("/music/Album/" with 1: "Album", or
// ".../Album" with dots); a path with fewer components comes back unchanged ("/").
QString ShortenPath(const QString &path, int count, bool dots);

class ResultsList
{
public:
    // Receives each line added to the results list, with its kind.
    using AddLine = std::function<void(const QString &text, ItemKind kind)>;

    explicit ResultsList(AddLine addLine) : m_addLine(std::move(addLine)) {}

    // The run's start: the list is emptied (the window's list is cleared by the run) and the
    // slots with it.
    void clear();

    bool IsKnownDirectory(const QString &folder) const { return m_index.contains(folder); }
    // The folder's slot, taken at a change of folder when the folder has none yet.
    void takeSlot(const QString &folder);
    const DirectorySlot *slot(const QString &folder) const;
    qsizetype slotCount() const { return qsizetype(m_slots.size()); }

    // One result of folder: its results-list line and its counts and summary line.
    void RecordResult(const QString &verdictLine, const QString &folder, const QString &shownName);
    void AddAlbumHeader(const QString &text);

    // The album mean of the folder as shown ("70.67"), empty with fewer than two CDDA/MPEG
    // results.
    QString albumPercent(const QString &folder) const;

    // The kind of every line added so far, by line index.
    const std::vector<ItemKind> &kinds() const { return m_kinds; }

private:
    void add(const QString &text, ItemKind kind);

    AddLine m_addLine;
    std::vector<DirectorySlot> m_slots;
    QHash<QString, qsizetype> m_index;
    std::vector<ItemKind> m_kinds;
};
