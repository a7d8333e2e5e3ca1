/*
 * Collects a run's verdicts, totals them per folder and passes each finished line to m_addLine
 * when that is set. RecordResult parses a verdict line, finds or creates the folder's slot and
 * updates its counts and summary; albumPercent later averages that slot. The map from folder to
 * position stays valid because slots are only appended until clear empties both.
 */
#include "ResultsList.h"

#include "EntryCheck.h"
#include "RunLogs.h"

#include "ProgressTexts.h"

qint64 resultKindColor(ItemKind kind)
{
    switch (kind) {
    case ItemKind::CDDA:
        return 0xB5FFB0;
    case ItemKind::MPEG:
        return 0xFCFF8A;
    case ItemKind::Error:
        return 0xFFB0B0;
    case ItemKind::AlbumHeader:
        return 0xCFBDFB;
    default:
        return -1;
    }
}

QString ShortenPath(const QString &path, int count, bool dots)
{
    QString work = path.endsWith(u'/') ? path.chopped(1) : path;
    QString result;
    int found = 0;
    // Trailing parts move from work to result one at a time. "/a/b/c.wav" with count 2 gives
    // "/b/c.wav", returned as ".../b/c.wav" or, without dots, as "b/c.wav".
    while (found != count && work.contains(u'/')) {
        const qsizetype cut = work.lastIndexOf(u'/');
        result.prepend(work.mid(cut));
        work.truncate(cut);
        ++found;
    }
    if (found < count)
        result = path;
    if (result != path)
        result = dots ? QStringLiteral("...") + result : result.mid(1);
    return result;
}

void ResultsList::clear()
{
    m_slots.clear();
    m_index.clear();
    m_kinds.clear();
}

void ResultsList::takeSlot(const QString &folder)
{
    if (m_index.contains(folder))
        return; // a folder met again goes on counting where it stopped
    m_index.insert(folder, qsizetype(m_slots.size()));
    DirectorySlot slot;
    slot.Directory = folder;
    m_slots.push_back(slot);
}

const DirectorySlot *ResultsList::slot(const QString &folder) const
{
    const auto it = m_index.constFind(folder);
    return it == m_index.cend() ? nullptr : &m_slots[size_t(*it)];
}

void ResultsList::add(const QString &text, ItemKind kind)
{
    // The kind is stored even with no receiver set, so m_kinds has one element per line, blank
    // ones included.
    m_kinds.push_back(kind);
    if (m_addLine)
        m_addLine(text, kind);
}

void ResultsList::RecordResult(const QString &verdictLine, const QString &folder,
                               const QString &shownName)
{
    takeSlot(folder); // every result has its folder's slot, whatever came before
    DirectorySlot &s = m_slots[size_t(m_index.value(folder))];
    const QString word = VerdictWord(verdictLine);
    const int pct = ExtractPercent(verdictLine);
    const ItemKind kind = word == u"CDDA"   ? ItemKind::CDDA
                          : word == u"MPEG" ? ItemKind::MPEG
                                            : ItemKind::Error;
    // The sum counts towards CDDA, so an MPEG verdict of 80% adds 20; errors add nothing and stay
    // out of AnalysedCount.
    if (kind == ItemKind::CDDA)
        s.ProbabilitySum += pct;
    else if (kind == ItemKind::MPEG)
        s.ProbabilitySum += 100 - pct;
    if (kind != ItemKind::Error)
        ++s.AnalysedCount;
    ++s.TotalCount;

    const QString percent = QString::number(kind == ItemKind::Error ? -1 : pct) + u'%';
    add(kind == ItemKind::Error ? shownName + QStringLiteral(": ") + word
                                : shownName + QStringLiteral(": ") + word + QStringLiteral(" (") +
                                      percent + u')',
        kind);
    // A summary line has three fields split by "|", with "-1%" for an error.
    const QString line = logLineText(shownName) + u'|' + word + u'|' + percent;
    s.Summary = s.Summary.isEmpty() ? line : s.Summary + u'\r' + line;
}

void ResultsList::AddAlbumHeader(const QString &text)
{
    add(QString(), ItemKind::Other);
    add(text, ItemKind::AlbumHeader);
    add(QString(), ItemKind::Other);
}

QString ResultsList::albumPercent(const QString &folder) const
{
    const DirectorySlot *s = slot(folder);
    // A single analysed entry gives no average, and the test also rules out a division by zero.
    // CDDA 90% and MPEG 80% give (90 + 20) / 2 = 55.
    if (!s || s->AnalysedCount <= 1)
        return {};
    return twoDecimals(double(s->ProbabilitySum) / s->AnalysedCount);
}
