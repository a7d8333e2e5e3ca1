#pragma once
// Disc images for the CD tests and benchmarks: track audio made by sox, joined into one BIN
// with a CUE sheet (or a cdrdao TOC file), and a program folder holding a copy of
// CDRip3.dll and a CDRipper.ini that lists the images as drives.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct ImageTrack
{
    enum Kind
    {
        Audio,
        Data
    } kind = Audio;
    int sectors = 0; // length in sectors (2352 bytes each)
    QString synth;   // sox synth arguments for an audio track, e.g. "sine 440"
};

struct DiscImage
{
    QString cuePath; // or the TOC file for a cdrdao image
    QString binPath;
    QList<int> starts;                      // first sector of each track
    int leadOut = 0;                        // the sector after the last track
    QByteArray trackBytes(int track) const; // the BIN's bytes of track (from 1)
};

// Makes folder/<name>.bin and folder/<name>.cue (or .toc with toc = true). Throws
// std::runtime_error when sox fails.
DiscImage makeDiscImage(const QString &folder, const QString &name, const QList<ImageTrack> &tracks,
                        bool toc = false);

// Puts into a program folder a copy of the built CDRip3.dll and a CDRipper.ini naming the
// images as drives 0, 1, ... (the system's drives left out, so the indexes are fixed).
// names: the display names (default: none, so the library uses the file names).
void installCdLibrary(const QString &folder, const QStringList &images,
                      const QStringList &names = {});
