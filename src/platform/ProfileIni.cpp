/*
 * Keeps an INI file as a list of raw lines and parses a line anew, through Line, whenever it is
 * looked at. load() fills the list, and the reads find a section header, then its end, then the
 * keys between them. A write checks the names, loads the file again, edits the list and saves all
 * of it. Line indices and views into the list hold only until the next load or write.
 */
#include "ProfileIni.h"

#include "LocalFile.h"
#include "LocalPath.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

using namespace Qt::StringLiterals;

// The QString is kept beside the base class text so that message() gives it back without a
// conversion.
ProfileIniError::ProfileIniError(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; the five bytes it leaves
// undefined map to the control character of the same number, as Windows does.
// Qt 6 has no Windows-1252 codec without ICU, so the table is ours.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Byte 0x80 becomes U+20AC through the table, while 0xE9 lies outside its range and becomes U+00E9
// directly.
QString decodeCp1252(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        text.append(b >= 0x80 && b <= 0x9F ? QChar(Cp1252High[b - 0x80]) : QChar(char16_t(b)));
    }
    return text;
}

// Language files of old are 8-bit; ours are UTF-8. Valid UTF-8 wins.
QString decode(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end of the bytes count as an error too, so such a
    // file is taken as 8-bit. One bad byte anywhere switches the whole file.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError())
        return decodeCp1252(bytes);
    return text;
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Only spaces and tabs: a no-break space (0xA0 in 8-bit files) is part of the text.
QStringView trimmedView(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

QString trimBlanks(QStringView s)
{
    return trimmedView(s).toString();
}

QStringView cut(QStringView value)
{
    if (value.size() > ProfileIni::MaxValueLength) {
        qsizetype n = ProfileIni::MaxValueLength;
        // If unit 2046 is the first half of a pair, the result has 2046 units instead of 2047.
        if (value[n - 1].isHighSurrogate()) // never split a character in two
            --n;
        value.truncate(n);
    }
    return value;
}

} // namespace

// One line of the file as the profile rules see it. Name and value are views into the raw
// line, which must outlive the Line: the whole file is parsed on every read of a language.
struct ProfileIni::Line
{
    enum Kind { Blank, Comment, Section, Key };
    Kind kind = Blank;
    QStringView name;  // section name or key
    QStringView value; // key lines only
    bool hasEquals = false;

    // A temporary string would be gone before the views into it are used, so passing one does not
    // compile.
    explicit Line(QString &&) = delete;
    explicit Line(const QString &raw)
    {
        const QStringView text = trimmedView(raw);
        if (text.isEmpty())
            return;
        if (text.startsWith(u';')) {
            kind = Comment;
        } else if (text.startsWith(u'[')) {
            kind = Section;
            const qsizetype close = text.indexOf(u']');
            // "[ Main ] x" has its "]" at 7, so six units from 1 are taken and trimmed to "Main";
            // what follows the bracket is ignored. Without a "]" the length -1 takes the rest of
            // the line.
            name = trimmedView(text.mid(1, close < 0 ? -1 : close - 1));
        } else {
            kind = Key;
            // The first "=" divides the line, so "a=b=c" is the key "a" with the value "b=c". A
            // line without one is still a key, with a null value.
            const qsizetype eq = text.indexOf(u'=');
            hasEquals = eq >= 0;
            name = trimmedView(text.left(hasEquals ? eq : text.size()));
            if (hasEquals)
                value = trimmedView(text.mid(eq + 1));
        }
    }
};

ProfileIni::ProfileIni(const QString &path, qint64 maxBytes) : m_path(path), m_maxBytes(maxBytes)
{
    load();
}

void ProfileIni::load()
{
    // Everything is reset first because writes call this again on an object that already holds
    // lines and perhaps an old error.
    m_lines.clear();
    m_bom = false;
    m_readFailed = false;
    m_readError.clear();
    QByteArray bytes;
    if (m_path.startsWith(u':')) { // the built-in text, a Qt resource
        QFile file(m_path);
        // A resource that does not open reads as empty without setting m_readFailed, and
        // m_maxBytes is not applied to resources.
        if (!file.open(QIODevice::ReadOnly))
            return;
        bytes = file.readAll();
    } else {
        LocalFile::Read read = LocalFile::readWhole(m_path, m_maxBytes);
        // A missing file is no failure: it leaves no lines, and a later write may create it.
        if (read.missing)
            return;
        if (!read.ok()) {
            m_readFailed = true;
            m_readError = read.error;
            return;
        }
        bytes = std::move(read.bytes);
    }
    // The mark is taken off before decoding, or it could become part of the first line and hide a
    // section header there; m_bom lets save() put it back.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        m_bom = true;
        bytes.remove(0, 3);
    }
    if (bytes.isEmpty())
        return;
    // "a\r\nb\r\n" splits into "a\r", "b\r" and an empty text; the last is dropped and the others
    // lose their "\r".
    m_lines = decode(bytes).split(u'\n');
    if (m_lines.last().isEmpty()) // the last line's end, not another line
        m_lines.removeLast();
    for (QString &line : m_lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
}

int ProfileIni::sectionHeader(const QString &section) const
{
    for (int i = 0; i < m_lines.size(); ++i) {
        const Line line(m_lines[i]);
        if (line.kind == Line::Section && line.name.compare(section, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int ProfileIni::sectionEnd(int header) const
{
    // For the last section this ends at m_lines.size(), which is also a valid place to insert.
    int i = header + 1;
    while (i < m_lines.size() && Line(m_lines[i]).kind != Line::Section)
        ++i;
    return i;
}

// Only the first section of a name is read, as the profile functions do.
int ProfileIni::keyLine(const QString &section, const QString &key) const
{
    const int header = sectionHeader(section);
    if (header < 0)
        return -1;
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        const Line line(m_lines[i]);
        if (line.kind == Line::Key && line.name.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool ProfileIni::sectionExists(const QString &section) const
{
    return sectionHeader(section) >= 0;
}

std::optional<QString> ProfileIni::rawValue(const QString &section, const QString &key) const
{
    const int i = keyLine(section, key);
    if (i < 0)
        return std::nullopt;
    // The value is copied out, since the view ends with the next write. A key with nothing after
    // "=" gives an empty text, not nullopt.
    return Line(m_lines[i]).value.toString();
}

QString ProfileIni::readString(const QString &section, const QString &key,
                               const QString &defaultValue) const
{
    const std::optional<QString> value = rawValue(section, key);
    // The default stands in only for a missing key; "key=" returns an empty text.
    return value ? cut(*value).toString() : defaultValue;
}

int ProfileIni::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    const std::optional<QString> value = rawValue(section, key);
    if (!value)
        return defaultValue;
    const QString &s = *value;
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+'))
        negative = s[i++] == u'-';
    const qsizetype digits = i;
    qint64 n = 0;
    while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') {
        n = n * 10 + (s[i++].unicode() - u'0');
        // The bound is tested after each digit, so n cannot overflow however long the number is.
        // 2^31 itself passes here because "-2147483648" is valid; without the minus the range test
        // below refuses it.
        if (n > qint64(1) << 31)
            return defaultValue;
    }
    // No digit was passed, as in "", "-" or "abc". In "12px" the reading stops at "p" and gives
    // 12.
    if (i == digits)
        return defaultValue;
    n = negative ? -n : n;
    if (n > std::numeric_limits<int>::max() || n < std::numeric_limits<int>::min())
        return defaultValue;
    return static_cast<int>(n);
}

QStringList ProfileIni::readSection(const QString &section) const
{
    QStringList keys;
    const int header = sectionHeader(section);
    if (header < 0)
        return keys;
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        const Line line(m_lines[i]);
        if (line.kind == Line::Key && !keys.contains(line.name, Qt::CaseInsensitive))
            keys.append(line.name.toString());
    }
    return keys;
}

namespace {

QString valueLine(QStringView name, bool hasEquals, QStringView value)
{
    // A line without "=" stays bare, so a caller can tell "key" from "key=".
    if (!hasEquals)
        return name.toString();
    value = cut(value);
    QString line;
    line.reserve(name.size() + 1 + value.size());
    return line.append(name).append(u'=').append(value);
}

} // namespace

QStringList ProfileIni::readSectionValues(const QString &section) const
{
    QStringList values;
    const int header = sectionHeader(section);
    if (header < 0)
        return values;
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        const Line line(m_lines[i]);
        if (line.kind == Line::Key)
            values.append(valueLine(line.name, line.hasEquals, line.value));
    }
    return values;
}

QList<ProfileIni::KeyLine> ProfileIni::keyLines() const
{
    QList<KeyLine> result;
    result.reserve(m_lines.size());
    QList<QStringView> seen;
    QStringView current; // null before the first section and in a repeated one
    for (const QString &raw : m_lines) {
        const Line line(raw);
        if (line.kind == Line::Section) {
            const bool repeat = std::any_of(seen.cbegin(), seen.cend(), [&](QStringView name) {
                return name.compare(line.name, Qt::CaseInsensitive) == 0;
            });
            // A repeated section sets current to null, which drops its keys until the next new
            // section. The test below is isNull(), not isEmpty(), because "[]" has an empty name
            // yet is a section.
            current = repeat ? QStringView() : line.name;
            if (!repeat)
                seen.append(line.name);
        } else if (line.kind == Line::Key && !current.isNull()) {
            result.append({current, line.name, cut(line.value), line.hasEquals});
        }
    }
    return result;
}

QStringList ProfileIni::sections() const
{
    QStringList names;
    for (const QString &raw : m_lines) {
        const Line line(raw);
        if (line.kind == Line::Section && !names.contains(line.name, Qt::CaseInsensitive))
            names.append(line.name.toString());
    }
    return names;
}

void ProfileIni::writeString(const QString &section, const QString &key, const QString &value)
{
    writeStrings({{section, key, value}});
}

// Such names or values would read back as other lines than were written.
void ProfileIni::check(const Write &w) const
{
    const auto hasBreak = [](const QString &s) {
        return s.contains(u'\n') || s.contains(u'\r');
    };
    // Each pattern would change how the line is parsed again: the key "a=b" with the value "c"
    // would come back as "a" with "b=c", and a leading ";" would make it a comment.
    if (hasBreak(w.section) || hasBreak(w.key) || hasBreak(w.value) || w.section.contains(u']')
        || w.key.contains(u'=') || trimBlanks(w.key).isEmpty() || w.key.startsWith(u';')
        || w.key.startsWith(u'[')) {
        throw ProfileIniError(u"Cannot write the key \"%1\" of section [%2] to \"%3\": "
                              u"the name or value does not fit on one INI line"_s
                                  .arg(w.key, w.section,
                                       LocalPath::display(QFileInfo(m_path).absoluteFilePath())));
    }
}

void ProfileIni::apply(const Write &w)
{
    const QString cleanKey = trimBlanks(w.key);
    // Looked up afresh for each write, as earlier ones in the same batch may have moved lines or
    // added this very key, which is then replaced.
    const int existing = keyLine(w.section, cleanKey);
    if (existing >= 0) {
        // The key keeps its spelling in the file.
        m_lines[existing] = Line(m_lines[existing]).name.toString() + u'=' + w.value;
    } else if (const int header = sectionHeader(w.section); header >= 0) {
        // After the section's last non-blank line, so the blank lines between sections stay.
        int at = sectionEnd(header);
        // With the header at 0, keys at 1 and 2, a blank line at 3 and the next header at 4, at
        // goes from 4 to 3 and the new key lands before the blank line. Comments count as content
        // and stay above it.
        while (at > header + 1 && Line(m_lines[at - 1]).kind == Line::Blank)
            --at;
        m_lines.insert(at, cleanKey + u'=' + w.value);
    } else {
        // A blank line sets the new section apart, except at the top of an empty file or where one
        // is there already.
        if (!m_lines.isEmpty() && Line(m_lines.last()).kind != Line::Blank)
            m_lines.append(QString());
        m_lines.append(u'[' + trimBlanks(w.section) + u']');
        m_lines.append(cleanKey + u'=' + w.value);
    }
}

void ProfileIni::writeStrings(const QList<Write> &writes)
{
    // All writes are checked before anything is touched, so a bad name late in the list leaves
    // both the file and the lines in memory as they were.
    for (const Write &w : writes)
        check(w);

    load(); // another writer may have changed the file since we read it
    // After a failed read m_lines is empty, and saving it would replace the existing file with
    // just the new keys.
    if (m_readFailed) {
        throw ProfileIniError(u"Cannot write \"%1\", as it cannot be read first. %2"_s.arg(
            LocalPath::display(QFileInfo(m_path).absoluteFilePath()), m_readError));
    }
    for (const Write &w : writes)
        apply(w);
    try {
        save();
    } catch (const ProfileIniError &) {
        // apply() has already changed m_lines, so the lines are taken from the file again before
        // the error goes on to the caller.
        load(); // reads show what the file holds, not the write that failed
        throw;
    }
}

void ProfileIni::save() const
{
    QByteArray bytes;
    if (m_bom)
        bytes = "\xEF\xBB\xBF";
    // The text is written as UTF-8 and each line ends in CR LF, whatever the file had before; an
    // 8-bit file is therefore converted by its first write.
    for (const QString &line : m_lines) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    const QString error = LocalFile::replaceWhole(m_path, bytes);
    if (!error.isEmpty()) {
        throw ProfileIniError(u"Cannot write \"%1\": %2"_s.arg(
            LocalPath::display(QFileInfo(m_path).absoluteFilePath()), error));
    }
}
