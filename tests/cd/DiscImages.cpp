/*
 * Builds disc images track by track and records beside them what a reader should find.
 * makeDiscImage takes a track's bytes from sox or from a fixed pattern, writes them to a shared
 * BIN or a file of their own, and extends the sheet, the start list and the in-memory disc in the
 * same pass. One running sector position ties these together, so a change to a layout must move
 * sheet and position alike. trackBytes later cuts a track out of the in-memory copy by those
 * starts. installCdLibrary turns the finished sheets into drives by writing their paths into the
 * settings.
 */
#include "DiscImages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <stdexcept>

namespace {
// 588 stereo samples of two 16-bit values: 588 * 2 * 2 = 2352.
constexpr int SectorBytes = 2352;

QByteArray soxAudio(const QString &synth, int sectors)
{
    // 588 stereo samples a sector, 75 sectors a second; the result is cut or padded to
    // whole sectors. (sox counts a length given in samples at its own rate, not at -r's.)
    QStringList args{
        QStringLiteral("-n"), QStringLiteral("-r"),    QStringLiteral("44100"),
        QStringLiteral("-c"), QStringLiteral("2"),     QStringLiteral("-b"),
        QStringLiteral("16"), QStringLiteral("-e"),    QStringLiteral("signed"),
        QStringLiteral("-L"), QStringLiteral("-t"),    QStringLiteral("raw"),
        QStringLiteral("-"),  QStringLiteral("synth"), QString::number(sectors / 75.0, 'f', 6)};
    // The synth text is split at spaces, so no single sox argument in it can contain one.
    args += synth.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    args += {QStringLiteral("vol"), QStringLiteral("0.5")};
    QProcess sox;
    sox.start(QStringLiteral("sox"), args);
    if (!sox.waitForFinished(120000) || sox.exitCode() != 0)
        throw std::runtime_error("sox failed: " + sox.readAllStandardError().toStdString());
    QByteArray audio = sox.readAllStandardOutput();
    // The length in seconds has six decimals, so it can be a fraction of a sample off: 100 sectors
    // are given as 1.333333 s, or 58799.985 samples instead of 58800. The resize makes it exactly
    // 235200 bytes whichever way sox rounds.
    audio.resize(qsizetype(sectors) * SectorBytes, '\0');
    return audio;
}

// Fills the sectors with a repeatable pattern (3, 10, 17, ...) of period 256. As 2352 is no
// multiple of 256, neighbouring sectors differ: the second starts with 83.
QByteArray dataSectors(int sectors)
{
    QByteArray d(qsizetype(sectors) * SectorBytes, '\0');
    for (qsizetype i = 0; i < d.size(); ++i)
        d[i] = char((i * 7 + 3) & 0xFF);
    return d;
}

// Formats a sector count as MM:SS:FF with 75 frames a second: 405 gives 00:05:30. The 150 sectors
// before a disc's first one are not added, since sheets count from the start of a file.
QString msf(int sectors)
{
    return QStringLiteral("%1:%2:%3")
        .arg(sectors / 4500, 2, 10, QLatin1Char('0'))
        .arg(sectors / 75 % 60, 2, 10, QLatin1Char('0'))
        .arg(sectors % 75, 2, 10, QLatin1Char('0'));
}

// Replaces the file's content. Empty bytes are valid and leave an empty file, which makeDiscImage
// uses to start a BIN.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("can't write " + path.toStdString());
}
} // namespace

// A track runs to the next track's start, or to the lead-out for the last one, so the next track's
// pregap counts as its tail. With starts 0, 150, 375, track 2 is sectors 150 to 374.
QByteArray DiscImage::trackBytes(int track) const
{
    const int first = starts.at(track - 1);
    const int end = track < starts.size() ? starts.at(track) : leadOut;
    return disc.mid(qsizetype(first) * SectorBytes, qsizetype(end - first) * SectorBytes);
}

namespace {
// sox's own WAV file of raw CD audio.
void writeWave(const QString &path, const QByteArray &raw)
{
    QProcess sox;
    sox.start(QStringLiteral("sox"),
              {QStringLiteral("-t"), QStringLiteral("raw"), QStringLiteral("-r"),
               QStringLiteral("44100"), QStringLiteral("-c"), QStringLiteral("2"),
               QStringLiteral("-b"), QStringLiteral("16"), QStringLiteral("-e"),
               QStringLiteral("signed"), QStringLiteral("-L"), QStringLiteral("-"), path});
    sox.write(raw);
    // sox reads its standard input to the end; without closing the channel it would wait for more
    // until the timeout.
    sox.closeWriteChannel();
    if (!sox.waitForFinished(120000) || sox.exitCode() != 0)
        throw std::runtime_error("sox failed: " + sox.readAllStandardError().toStdString());
}

QByteArray cueTrack(int number, ImageTrack::Kind kind)
{
    return QStringLiteral("  TRACK %1 %2\n")
        .arg(number, 2, 10, QLatin1Char('0'))
        .arg(kind == ImageTrack::Audio ? QStringLiteral("AUDIO") : QStringLiteral("MODE1/2352"))
        .toUtf8();
}

QByteArray cueIndex(int index, int sector)
{
    return QStringLiteral("    INDEX %1 %2\n")
        .arg(index, 2, 10, QLatin1Char('0'))
        .arg(msf(sector))
        .toUtf8();
}
} // namespace

DiscImage makeDiscImage(const QString &folder, const QString &name, const QList<ImageTrack> &tracks,
                        ImageLayout layout, const QString &bin)
{
    constexpr int Gap = 30; // the pregaps of the per-track layouts
    DiscImage image;
    const QString cueName =
        name + (layout == ImageLayout::CdrdaoToc ? QStringLiteral(".toc") : QStringLiteral(".cue"));
    image.cuePath = folder + QLatin1Char('/') + cueName;
    // Only these two layouts use binName and set binPath; the others ignore the bin argument.
    const bool oneFile = layout == ImageLayout::OneBin || layout == ImageLayout::CdrdaoToc;
    const QString binName = bin.isEmpty() ? name + QStringLiteral(".bin") : bin;
    if (oneFile) {
        image.binPath = folder + QLatin1Char('/') + binName;
        // Tracks are appended below, so the BIN must start empty even if an earlier image left one
        // of the same name.
        writeFile(image.binPath, {});
    }
    QByteArray sheet = layout == ImageLayout::CdrdaoToc ? QByteArray("CD_ROM\n")
                       : layout == ImageLayout::OneBin
                           ? "FILE \"" + binName.toUtf8() + "\" BINARY\n"
                           : QByteArray();
    // pos is the sector on the disc where the next bytes go, silence that no file holds included;
    // number counts tracks from 1.
    int pos = 0, number = 1;
    for (const ImageTrack &t : tracks) {
        const QByteArray bytes =
            t.kind == ImageTrack::Audio ? soxAudio(t.synth, t.sectors) : dataSectors(t.sectors);
        const QString file = QStringLiteral("%1 %2").arg(number, 2, 10, QLatin1Char('0')).arg(name);
        switch (layout) {
        case ImageLayout::OneBin:
            image.starts << pos;
            sheet += cueTrack(number, t.kind) + cueIndex(1, pos);
            break;
        case ImageLayout::CdrdaoToc: {
            image.starts << pos;
            // cdrdao's FILE takes a start and a length; DATAFILE only a length, so a data
            // track works only as the first one.
            const QByteArray quoted = "\"" + binName.toUtf8() + "\" ";
            // An audio track of 225 sectors at 150 becomes FILE "x.bin" 00:02:00 00:03:00. The
            // length is added by the next statement for both kinds.
            sheet += t.kind == ImageTrack::Audio
                         ? "TRACK AUDIO\nFILE " + quoted + msf(pos).toUtf8() + " "
                         : QByteArray("TRACK MODE1_RAW\nDATAFILE ") + quoted;
            sheet += msf(t.sectors).toUtf8() + "\n\n";
            break;
        }
        case ImageLayout::BinPerTrack:
            writeFile(folder + QLatin1Char('/') + file + QStringLiteral(".bin"), bytes);
            sheet += "FILE \"" + file.toUtf8() + ".bin\" BINARY\n" + cueTrack(number, t.kind);
            if (number > 1)
                sheet += cueIndex(0, 0);
            // Index positions restart in each file, while starts counts across the disc. The
            // pregap is the file's own first 30 sectors, so pos itself does not move: with 150
            // sectors before it, track 2 starts at 180.
            sheet += cueIndex(1, number > 1 ? Gap : 0);
            image.starts << pos + (number > 1 ? Gap : 0);
            break;
        case ImageLayout::WavePerTrack:
            writeWave(folder + QLatin1Char('/') + file + QStringLiteral(".wav"), bytes);
            sheet += "FILE \"" + file.toUtf8() + ".wav\" WAVE\n";
            if (number % 2 == 1) // an even track's TRACK line stands in the file before
                sheet += cueTrack(number, t.kind);
            // The silence goes into disc and pos before the start is recorded, which puts the
            // track after its pregap: 375 + 30 = 405 for the third track of 150, 225 and 300
            // sectors.
            if (number % 2 == 1 && number > 1) {
                sheet += "    PREGAP " + msf(Gap).toUtf8() + "\n";
                image.disc += QByteArray(Gap * SectorBytes, '\0');
                pos += Gap;
            }
            sheet += cueIndex(1, 0);
            // number counts from 1, so tracks[number] is the following track. Its INDEX 00 lies in
            // the current file, at sector 120 (00:01:45) when that holds 150; its INDEX 01 comes
            // after the next FILE line.
            if (number < tracks.size() && number % 2 == 1)
                sheet += cueTrack(number + 1, tracks[number].kind) + cueIndex(0, t.sectors - Gap);
            image.starts << pos;
            break;
        }
        if (oneFile) {
            QFile out(image.binPath);
            if (!out.open(QIODevice::Append) || out.write(bytes) != bytes.size())
                throw std::runtime_error("can't write the bin");
        }
        // disc and pos grow together, so disc holds leadOut * 2352 bytes at the end, as trackBytes
        // expects.
        image.disc += bytes;
        pos += t.sectors;
        ++number;
    }
    image.leadOut = pos;
    writeFile(image.cuePath, sheet);
    return image;
}

void installCdLibrary(const QString &folder, const QStringList &images, const QStringList &names)
{
    QDir().mkpath(folder);
    const QString lib = folder + QStringLiteral("/CDRip3.dll");
    // QFile::copy refuses to overwrite, so a copy from an earlier call has to go first.
    QFile::remove(lib);
    if (!QFile::copy(QStringLiteral(KM_TEST_APPDIR "/CDRip3.dll"), lib))
        throw std::runtime_error("can't copy CDRip3.dll");
    QByteArray ini = "[Drives]\r\nSystemDrives=0\r\n";
    for (int i = 0; i < images.size(); ++i) {
        // Keys count from 1 and drives from 0: Image1 is drive 0. A list of names shorter than the
        // images leaves the remaining ones without a Name key.
        ini += "Image" + QByteArray::number(i + 1) + "=" + images[i].toUtf8() + "\r\n";
        if (i < names.size())
            ini += "Name" + QByteArray::number(i + 1) + "=" + names[i].toUtf8() + "\r\n";
    }
    writeFile(folder + QStringLiteral("/CDRipper.ini"), ini);
}
