#pragma once
// A CD track entry of the queue, "<drive index>:<track>.cda" (track 5 of the first drive is
// "0:5.cda"): the drive counts from 0 in the CD library's list, the track from 1.

#include <QString>

#include <optional>

struct CdTrackEntry
{
    int drive = -1;
    int track = 0; // 0 when the text between ":" and "." is not a whole number

    // The drive is the whole number before the first ":", the track the one between that
    // ":" and the first "." after it. An entry whose drive part is not a whole number is
    // no CD track entry (a ".cda" file picked from a folder, say): nullopt. A track part
    // that is not a whole number gives track 0, which the rip turns away as a bad number.
    static std::optional<CdTrackEntry> parse(const QString &entry);
};
