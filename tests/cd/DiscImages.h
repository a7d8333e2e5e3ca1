#pragma once
// Disc images for the CD tests and benchmarks: track audio made by sox, joined into one BIN
// with a CUE sheet (or a cdrdao TOC file) or put in a file for each track, and a program
// folder holding a copy of CDRip3.dll and a CDRipper.ini that lists the images as drives.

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
    QString cuePath;   // or the TOC file for a cdrdao image
    QString binPath;   // the one BIN; empty when each track has a file of its own
    QList<int> starts; // first sector of each track
    int leadOut = 0;   // the sector after the last track
    QByteArray disc;   // the audio as the disc holds it, sector 0 first
    QByteArray trackBytes(int track) const; // the disc's bytes of track (from 1)
};

enum class ImageLayout
{
    OneBin,       // <bin>, default <name>.bin, and <name>.cue
    CdrdaoToc,    // <name>.bin and <name>.toc
    BinPerTrack,  // "NN <name>.bin" for each track, every one after the first opening with
                  // 30 sectors of its track's pregap (INDEX 00, then INDEX 01 00:00:30)
    WavePerTrack, // "NN <name>.wav" for each track, sox's WAV files, as a ripping program
                  // writes them with the gaps appended: an even track's INDEX 00 lies 30
                  // sectors before the end of the file before, and an odd one after the
                  // first has a PREGAP of 30 sectors of silence that no file holds
};

// Makes the files of a disc image in folder. Throws std::runtime_error when sox fails.
DiscImage makeDiscImage(const QString &folder, const QString &name, const QList<ImageTrack> &tracks,
                        ImageLayout layout = ImageLayout::OneBin, const QString &bin = {});

// Puts into a program folder a copy of the built CDRip3.dll and a CDRipper.ini naming the
// images as drives 0, 1, ... (the system's drives left out, so the indexes are fixed).
// names: the display names (default: none, so the library uses the file names).
void installCdLibrary(const QString &folder, const QStringList &images,
                      const QStringList &names = {});
