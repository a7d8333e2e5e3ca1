#include "DiscImages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <stdexcept>

namespace {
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
    args += synth.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    args += {QStringLiteral("vol"), QStringLiteral("0.5")};
    QProcess sox;
    sox.start(QStringLiteral("sox"), args);
    if (!sox.waitForFinished(120000) || sox.exitCode() != 0)
        throw std::runtime_error("sox failed: " + sox.readAllStandardError().toStdString());
    QByteArray audio = sox.readAllStandardOutput();
    audio.resize(qsizetype(sectors) * SectorBytes, '\0');
    return audio;
}

QByteArray dataSectors(int sectors)
{
    QByteArray d(qsizetype(sectors) * SectorBytes, '\0');
    for (qsizetype i = 0; i < d.size(); ++i)
        d[i] = char((i * 7 + 3) & 0xFF);
    return d;
}

QString msf(int sectors)
{
    return QStringLiteral("%1:%2:%3")
        .arg(sectors / 4500, 2, 10, QLatin1Char('0'))
        .arg(sectors / 75 % 60, 2, 10, QLatin1Char('0'))
        .arg(sectors % 75, 2, 10, QLatin1Char('0'));
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("can't write " + path.toStdString());
}
} // namespace

QByteArray DiscImage::trackBytes(int track) const
{
    QFile f(binPath);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const int first = starts.at(track - 1);
    const int end = track < starts.size() ? starts.at(track) : leadOut;
    f.seek(qint64(first) * SectorBytes);
    return f.read(qint64(end - first) * SectorBytes);
}

DiscImage makeDiscImage(const QString &folder, const QString &name, const QList<ImageTrack> &tracks,
                        bool toc)
{
    DiscImage image;
    image.binPath = folder + QLatin1Char('/') + name + QStringLiteral(".bin");
    image.cuePath =
        folder + QLatin1Char('/') + name + (toc ? QStringLiteral(".toc") : QStringLiteral(".cue"));
    QFile bin(image.binPath);
    if (!bin.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("can't write the bin");
    QByteArray sheet = toc ? QByteArray("CD_ROM\n")
                           : "FILE \"" + (name + QStringLiteral(".bin")).toUtf8() + "\" BINARY\n";
    int pos = 0, number = 1;
    for (const ImageTrack &t : tracks) {
        const QByteArray bytes =
            t.kind == ImageTrack::Audio ? soxAudio(t.synth, t.sectors) : dataSectors(t.sectors);
        bin.write(bytes);
        image.starts << pos;
        if (toc) {
            // cdrdao's FILE takes a start and a length; DATAFILE only a length, so a data
            // track works only as the first one.
            const QByteArray file = "\"" + (name + QStringLiteral(".bin")).toUtf8() + "\" ";
            sheet += t.kind == ImageTrack::Audio
                         ? "TRACK AUDIO\nFILE " + file + msf(pos).toUtf8() + " "
                         : QByteArray("TRACK MODE1_RAW\nDATAFILE ") + file;
            sheet += msf(t.sectors).toUtf8() + "\n\n";
        } else {
            sheet += QStringLiteral("  TRACK %1 %2\n    INDEX 01 %3\n")
                         .arg(number, 2, 10, QLatin1Char('0'))
                         .arg(t.kind == ImageTrack::Audio ? QStringLiteral("AUDIO")
                                                          : QStringLiteral("MODE1/2352"))
                         .arg(msf(pos))
                         .toUtf8();
        }
        pos += t.sectors;
        ++number;
    }
    image.leadOut = pos;
    bin.close();
    writeFile(image.cuePath, sheet);
    return image;
}

void installCdLibrary(const QString &folder, const QStringList &images, const QStringList &names)
{
    QDir().mkpath(folder);
    const QString lib = folder + QStringLiteral("/CDRip3.dll");
    QFile::remove(lib);
    if (!QFile::copy(QStringLiteral(KM_TEST_APPDIR "/CDRip3.dll"), lib))
        throw std::runtime_error("can't copy CDRip3.dll");
    QByteArray ini = "[Drives]\r\nSystemDrives=0\r\n";
    for (int i = 0; i < images.size(); ++i) {
        ini += "Image" + QByteArray::number(i + 1) + "=" + images[i].toUtf8() + "\r\n";
        if (i < names.size())
            ini += "Name" + QByteArray::number(i + 1) + "=" + names[i].toUtf8() + "\r\n";
    }
    writeFile(folder + QStringLiteral("/CDRipper.ini"), ini);
}
