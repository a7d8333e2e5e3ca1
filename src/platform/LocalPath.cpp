/*
 * Turns file names from bytes to text and back. decode() holds a byte that fits no valid UTF-8
 * sequence as one code unit in the range isRaw() tests, encode() turns such units into their bytes
 * again, and display() shows them as U+FFFD. The functions that find a path, from a URL, a
 * dialog's text or /proc/self/exe, build it in the same held form, so it has to go through
 * encode() before a system call. Nothing is kept between calls.
 */
#include "LocalPath.h"

#include <QStringList>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char16_t RawBase = 0xDC00; // raw byte b is held as RawBase + b (b >= 0x80)

bool isRaw(QChar c)
{
    return c.unicode() >= RawBase + 0x80 && c.unicode() <= RawBase + 0xFF;
}

// Length of the valid UTF-8 sequence at p (end exclusive), or 0 when it is not one.
// Our own check because Qt's decoders report only that an error happened, not where.
qsizetype validSequence(const uchar *p, const uchar *end, char32_t &cp)
{
    const uchar b0 = p[0];
    qsizetype len;
    char32_t min;
    // 0xC0 and 0xC1 could start only overlong forms, and 0xF5 and above lie beyond U+10FFFF, so
    // none of them is accepted as a first byte. min is the smallest value that needs this length.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (end - p < len)
        return 0;
    for (qsizetype i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        // For 0xC3 0xA9 this gives 3 * 64 + 0x29 = 0xE9. cp is changed even when a later byte
        // fails, so it counts only with a non-zero return.
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Overlong forms, UTF-16 surrogates and values beyond U+10FFFF are not UTF-8.
    if (cp < min || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        return 0;
    return len;
}

} // namespace

namespace LocalPath {

QString decode(QByteArrayView bytes)
{
    QString out;
    out.reserve(bytes.size());
    const auto *p = reinterpret_cast<const uchar *>(bytes.data());
    const uchar *end = p + bytes.size();
    while (p < end) {
        if (*p < 0x80) {
            out.append(QChar(char16_t(*p++)));
            continue;
        }
        char32_t cp = 0;
        if (const qsizetype len = validSequence(p, end, cp)) {
            if (cp >= 0x10000) {
                const char32_t u = cp - 0x10000;
                out.append(QChar(char16_t(0xD800 + (u >> 10))));
                out.append(QChar(char16_t(0xDC00 + (u & 0x3FF))));
            } else {
                out.append(QChar(char16_t(cp)));
            }
            p += len;
        } else {
            // Just one byte is passed over, so a good sequence right behind a bad byte is still
            // found: 0xC3 0xC3 0xA9 becomes 0xDCC3 and then U+00E9.
            out.append(QChar(char16_t(RawBase + *p++)));
        }
    }
    return out;
}

QString fromUrl(const QUrl &url)
{
    if (!url.isLocalFile())
        return {};
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(u"localhost", Qt::CaseInsensitive) != 0)
        return {};
    // The path is taken still encoded, hence pure ASCII, so "%E9" becomes the single byte 0xE9 for
    // decode() to hold.
    return decode(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

QString fromShown(const QString &path)
{
    struct stat st;
    if (!path.startsWith(u'/') || !path.contains(QChar::ReplacementCharacter)
        || ::stat(encode(path).constData(), &st) == 0)
        return path;
    const QStringList parts = path.split(u'/');
    QString done;
    // Part 0 is the empty text before the leading "/". done holds the real names found so far, so
    // the folder opened for a later part is the right one.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        QString part = parts.at(i);
        if (part.contains(QChar::ReplacementCharacter)) {
            DIR *dir = ::opendir(done.isEmpty() ? "/" : encode(done).constData());
            if (!dir)
                return path;
            int matches = 0;
            QString real;
            while (const dirent *e = ::readdir(dir)) {
                const QString name = decode(e->d_name);
                // A name that truly contains U+FFFD has no held bytes and is passed over; only
                // names that merely show that way are candidates.
                if (hasRawBytes(name) && display(name) == part) {
                    ++matches;
                    real = name;
                }
            }
            ::closedir(dir);
            if (matches != 1)
                return path;
            part = real;
        }
        done += u'/' + part;
    }
    return done;
}

bool hasRawBytes(const QString &path)
{
    for (QChar c : path) {
        if (isRaw(c))
            return true;
    }
    return false;
}

QByteArray encode(const QString &path)
{
    if (!hasRawBytes(path))
        return path.toUtf8();
    QByteArray out;
    out.reserve(path.size() * 3);
    qsizetype from = 0;
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (isRaw(path.at(i))) {
            // toUtf8() would replace a held byte, so the text between such bytes is converted
            // piece by piece; from marks the first unit not yet written.
            out.append(QStringView(path).mid(from, i - from).toUtf8());
            out.append(char(path.at(i).unicode() - RawBase));
            from = i + 1;
        }
    }
    out.append(QStringView(path).mid(from).toUtf8());
    return out;
}

QString folderOfProgram(QByteArrayView programFile)
{
    const qsizetype slash = programFile.lastIndexOf('/');
    if (!programFile.startsWith('/') || slash < 0)
        return {};
    const QByteArray folder = programFile.first(slash + 1).toByteArray();
    struct stat st;
    if (::stat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return {};
    return decode(folder);
}

namespace {

QByteArray programFileBytes()
{
    QByteArray target(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", target.data(), size_t(target.size()));
        if (n < 0)
            return {};
        // readlink() cuts silently and adds no terminating zero, so a result that fills the buffer
        // is tried again with twice the room.
        if (n < target.size()) {
            target.truncate(n);
            return target;
        }
        target.resize(target.size() * 2); // it may have been cut
    }
}

} // namespace

QString programFile()
{
    return decode(programFileBytes());
}

QString programFolder()
{
    return folderOfProgram(programFileBytes());
}

QString display(const QString &path)
{
    QString out = path;
    for (QChar &c : out) {
        if (isRaw(c))
            c = QChar::ReplacementCharacter;
    }
    return out;
}

} // namespace LocalPath
