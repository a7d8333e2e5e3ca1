/*
 * Splits a queue entry at its first colon and the next dot, and turns both parts into numbers.
 */
#include "CdTrackEntry.h"

namespace {
// Digits only: no sign, no blanks, nothing a whole-number reader would quietly accept.
std::optional<int> wholeNumber(QStringView text)
{
    // Nine digits reach at most 999999999, which fits an int, so toInt cannot overflow.
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    return text.toInt();
}
} // namespace

std::optional<CdTrackEntry> CdTrackEntry::parse(const QString &entry)
{
    const qsizetype colon = entry.indexOf(u':');
    if (colon < 0)
        return std::nullopt;
    const std::optional<int> drive = wholeNumber(QStringView(entry).left(colon));
    if (!drive)
        return std::nullopt;
    const qsizetype dot = entry.indexOf(u'.', colon + 1);
    // For "0:5.cda" this takes "5"; without a dot, -1 takes the rest.
    const QStringView trackText = QStringView(entry).mid(colon + 1, dot < 0 ? -1 : dot - colon - 1);
    CdTrackEntry e;
    e.drive = *drive;
    e.track = wholeNumber(trackText).value_or(0);
    return e;
}
