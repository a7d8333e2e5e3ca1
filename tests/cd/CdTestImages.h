#pragma once
// The disc images every CD test binary shares, made once per binary in a temporary folder,
// and the program folder whose CDRipper.ini lists them as drives in this order.

#include "DiscImages.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

enum TestDrive
{
    AudioDisc,     // three audio tracks: 150, 225 and 300 sectors
    MixedDisc,     // a data track of 150 sectors, then audio tracks of 150 and 75
    DataDisc,      // one data track of 100 sectors
    ThousandDisc,  // one audio track of 1000 sectors
    TocDisc,       // the audio disc's layout as a cdrdao TOC file
    CutDisc,       // the audio disc with its BIN cut short inside track 2
    NoBinDisc,     // a CUE sheet whose BIN is missing
    GoneDisc,      // an image named in the settings that does not exist
    AlbumDisc,     // the audio disc's tracks in a BIN not named after its CUE sheet
    BinFilesDisc,  // the same tracks in a BIN each, with pregaps: starts 0, 180, 405
    WaveFilesDisc, // the same in a WAV each, gaps appended, a PREGAP: starts 0, 150, 405
    DriveCount
};

class CdTestImages : public ::testing::Environment
{
public:
    void SetUp() override;
    void TearDown() override { s_dir.reset(); }

    static QString appDir() { return s_dir->path() + QStringLiteral("/app/"); }
    static QString libraryPath() { return appDir() + QStringLiteral("CDRip3.dll"); }
    static const DiscImage &image(TestDrive d) { return s_images[d]; }
    static QString folder() { return s_dir->path(); }

private:
    static inline std::unique_ptr<QTemporaryDir> s_dir;
    static inline DiscImage s_images[DriveCount];
};
