#include "CdTestImages.h"

#include <QFile>

void CdTestImages::SetUp()
{
    // Held in a member because destroying a QTemporaryDir deletes its contents, and the images
    // must outlast SetUp.
    s_dir = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(s_dir->isValid());
    const QString f = s_dir->path();
    using T = ImageTrack;
    const QList<ImageTrack> audio{{T::Audio, 150, QStringLiteral("sine 440")},
                                  {T::Audio, 225, QStringLiteral("pinknoise")},
                                  {T::Audio, 300, QStringLiteral("sine 1000 sine 3000")}};
    s_images[AudioDisc] = makeDiscImage(f, QStringLiteral("audio"), audio);
    s_images[MixedDisc] = makeDiscImage(f, QStringLiteral("mixed"),
                                        {{T::Data, 150, {}},
                                         {T::Audio, 150, QStringLiteral("sine 660")},
                                         {T::Audio, 75, QStringLiteral("brownnoise")}});
    s_images[DataDisc] = makeDiscImage(f, QStringLiteral("data"), {{T::Data, 100, {}}});
    s_images[ThousandDisc] = makeDiscImage(f, QStringLiteral("thousand"),
                                           {{T::Audio, 1000, QStringLiteral("sine 220")}});
    s_images[TocDisc] = makeDiscImage(f, QStringLiteral("tocdisc"), audio, ImageLayout::CdrdaoToc);
    s_images[AlbumDisc] = makeDiscImage(f, QStringLiteral("album"), audio, ImageLayout::OneBin,
                                        QStringLiteral("Album (Disc 1).bin"));
    s_images[BinFilesDisc] =
        makeDiscImage(f, QStringLiteral("binfiles"), audio, ImageLayout::BinPerTrack);
    s_images[WaveFilesDisc] =
        makeDiscImage(f, QStringLiteral("wavefiles"), audio, ImageLayout::WavePerTrack);

    // Cut short: a copy of the audio disc whose BIN ends 50 sectors into track 2.
    DiscImage cut =
        makeDiscImage(f, QStringLiteral("cut"), {{T::Audio, 375, QStringLiteral("sine 500")}});
    // The one-track sheet is replaced by three tracks. At 75 sectors a second, 00:02:00 is sector
    // 150 and 00:05:00 is sector 375, the same starts as 150 and 150 + 225 in `audio`.
    QFile cue(cut.cuePath);
    ASSERT_TRUE(cue.open(QIODevice::WriteOnly | QIODevice::Truncate));
    cue.write("FILE \"cut.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
              "  TRACK 02 AUDIO\n    INDEX 01 00:02:00\n  TRACK 03 AUDIO\n    INDEX 01 00:05:00\n");
    cue.close();
    // 200 sectors leave track 2 with 200 - 150 = 50, and track 3 starts beyond the end of the
    // file.
    ASSERT_TRUE(QFile::resize(cut.binPath, qint64(200) * 2352));
    s_images[CutDisc] = cut;

    DiscImage noBin;
    noBin.cuePath = f + QStringLiteral("/nobin.cue");
    QFile nb(noBin.cuePath);
    ASSERT_TRUE(nb.open(QIODevice::WriteOnly));
    nb.write("FILE \"nowhere.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    nb.close();
    s_images[NoBinDisc] = noBin;
    s_images[GoneDisc].cuePath = f + QStringLiteral("/gone.cue");

    QStringList paths, names;
    for (const DiscImage &d : s_images)
        paths << d.cuePath;
    names << QStringLiteral("Test Audio Disc");
    installCdLibrary(appDir(), paths, names);
}

// The initialiser registers the environment during static initialisation, ahead of RUN_ALL_TESTS;
// GoogleTest owns and deletes the object.
static ::testing::Environment *const cdImages =
    ::testing::AddGlobalTestEnvironment(new CdTestImages);
