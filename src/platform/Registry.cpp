/*
 * Stores named options as tagged texts in one section of an INI file, numbers as "dword:" with hex
 * digits and texts as "sz:" with a quoted string. openKey() reads the file and decides whether the
 * key counts as open; until then, and after closeKey(), typed reads and writes throw. Reads decode
 * what m_store holds, while a write goes to disk at once through ProfileIni. Failures of typed
 * reads and of writes reach the caller as RegistryError.
 */
#include "Registry.h"

#include "LocalPath.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

using namespace Qt::StringLiterals;

// Used as the section name in the store, so changing it hides every option already saved. It must
// hold no "]" or line break, which ProfileIni refuses to write.
const QString Registry::KeyPath = u"Software\\Fennick Software\\Kestrelmarch"_s;

RegistryError::RegistryError(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

namespace {

// The tags are part of the stored format: value() tells the types apart by them, and a text with
// neither tag counts as unreadable.
constexpr QStringView DwordTag = u"dword:";
constexpr QStringView StringTag = u"sz:";

// Strings are quoted and escaped, so blanks at their ends, line breaks and quotes survive
// the INI line, and a line cut short (no closing quote) is seen as unreadable.
QString quote(const QString &text)
{
    QString out = u"\""_s;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\': out += u"\\\\"_s; break;
        case u'"': out += u"\\\""_s; break;
        case u'\n': out += u"\\n"_s; break;
        case u'\r': out += u"\\r"_s; break;
        case u'\t': out += u"\\t"_s; break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                out += u"\\u%1"_s.arg(uint(c.unicode()), 4, 16, QChar(u'0'));
            else
                out += c;
        }
    }
    return out + u'"';
}

std::optional<QString> unquote(QStringView s)
{
    // The size test refuses a lone quote, which would otherwise pass as both the opening and the
    // closing one.
    if (s.size() < 2 || !s.startsWith(u'"') || !s.endsWith(u'"'))
        return std::nullopt;
    QString out;
    for (qsizetype i = 1; i < s.size() - 1; ++i) {
        const QChar c = s[i];
        if (c == u'"')
            return std::nullopt;
        if (c != u'\\') {
            out += c;
            continue;
        }
        // In "a\" the backslash takes the last quote, so the text has no real end and was cut
        // short.
        if (++i >= s.size() - 1)
            return std::nullopt;
        switch (s[i].unicode()) {
        case u'\\': out += u'\\'; break;
        case u'"': out += u'"'; break;
        case u'n': out += u'\n'; break;
        case u'r': out += u'\r'; break;
        case u't': out += u'\t'; break;
        case u'u': {
            // i stands on the "u", so the digits are at i + 1 to i + 4. When one digit is missing,
            // the closing quote falls among the four and toUInt() fails on it.
            if (i + 4 >= s.size())
                return std::nullopt;
            bool ok = false;
            const uint code = s.mid(i + 1, 4).toUInt(&ok, 16);
            if (!ok)
                return std::nullopt;
            out += QChar(char16_t(code));
            i += 4;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return out;
}

QString absolute(const QString &file)
{
    return QFileInfo(file).absoluteFilePath();
}

} // namespace

Registry::Registry() : Registry(defaultStoreFile()) {}

Registry::Registry(const QString &storeFile) : m_file(storeFile) {}

QString Registry::defaultStoreFile()
{
    // An environment value that is set but empty counts as not set.
    const QString fromEnvironment = qEnvironmentVariable("KESTRELMARCH_REGISTRY");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + u"/Kestrelmarch/registry.ini"_s;
}

bool Registry::openKey(bool canCreate)
{
    m_store.emplace(m_file);
    // With canCreate the section may still be missing, because the first write adds it; nothing is
    // created here. Without it, the section must exist already. A file that exists but cannot be
    // read opens in neither case.
    m_open = !m_store->readFailed() && (canCreate ? mayWrite() : m_store->sectionExists(KeyPath));
    return m_open;
}

bool Registry::mayWrite() const
{
    // The store is replaced through a side file beside it, so its folder must take one; a
    // folder still to be made needs its nearest existing parent to.
    const QFileInfo file(m_file);
    if (file.exists() && ::access(LocalPath::encode(file.absoluteFilePath()).constData(), W_OK) != 0)
        return false;
    QFileInfo folder(file.absolutePath());
    // For /a/b/c/registry.ini where only /a exists, the loop climbs from /a/b/c to /a and tests
    // that. If it meets a file instead of a folder, isDir() makes the answer false.
    while (!folder.exists() && !folder.isRoot())
        folder.setFile(folder.absolutePath());
    return folder.isDir() &&
           ::access(LocalPath::encode(folder.absoluteFilePath()).constData(), W_OK | X_OK) == 0;
}

void Registry::closeKey()
{
    // There is nothing to save here, as each write has already reached the file.
    m_open = false;
    m_store.reset();
}

std::optional<Registry::Value> Registry::value(const QString &name) const
{
    if (!m_open)
        return std::nullopt;
    // rawValue() is used because readString() cuts at MaxValueLength, which would take the closing
    // quote off a long text and make it unreadable.
    const std::optional<QString> raw = m_store->rawValue(KeyPath, name);
    if (!raw)
        return std::nullopt;
    const QStringView s(*raw);
    if (s.startsWith(DwordTag)) {
        const QStringView digits = s.mid(DwordTag.size());
        bool ok = false;
        // More than eight digits leave ok false, as does an empty text. Signs are refused
        // separately because toUInt() accepts a leading "+".
        const uint n = digits.size() <= 8 ? digits.toUInt(&ok, 16) : 0;
        if (!ok || digits.startsWith(u'+') || digits.startsWith(u'-'))
            return std::nullopt;
        // The bits are taken as signed: "dword:ffffffff" gives -1.
        return Value{Type::Dword, static_cast<qint32>(n), {}};
    }
    if (s.startsWith(StringTag)) {
        if (std::optional<QString> text = unquote(s.mid(StringTag.size())))
            return Value{Type::String, 0, *text};
    }
    return std::nullopt;
}

bool Registry::valueExists(const QString &name) const
{
    return value(name).has_value();
}

Registry::Value Registry::typedValue(const QString &name, Type type) const
{
    // value() returns nothing for a closed key too, so this comes first to give that case its own
    // message.
    if (!m_open) {
        throw RegistryError(u"Cannot read the option \"%1\": the key %2 in \"%3\" is not open"_s
                                .arg(name, KeyPath, absolute(m_file)));
    }
    const std::optional<Value> v = value(name);
    if (!v) {
        throw RegistryError(u"The option \"%1\" is missing or unreadable in \"%2\""_s.arg(
            name, absolute(m_file)));
    }
    if (v->type != type) {
        throw RegistryError(u"The option \"%1\" in \"%2\" is not a %3"_s.arg(
            name, absolute(m_file), type == Type::Dword ? u"number"_s : u"text"_s));
    }
    return *v;
}

bool Registry::readBool(const QString &name) const
{
    // Any number but 0 reads as true, not only the 1 that writeBool() stores.
    return typedValue(name, Type::Dword).dword != 0;
}

qint32 Registry::readInteger(const QString &name) const
{
    return typedValue(name, Type::Dword).dword;
}

QString Registry::readString(const QString &name) const
{
    return typedValue(name, Type::String).text;
}

void Registry::writeBool(const QString &name, bool v)
{
    writeInteger(name, v ? 1 : 0);
}

void Registry::writeInteger(const QString &name, qint32 v)
{
    // Going through quint32 gives a negative number its 32-bit pattern: -1 is stored as
    // "dword:ffffffff" and 5 as "dword:00000005".
    write(name, DwordTag.toString() + u"%1"_s.arg(uint(static_cast<quint32>(v)), 8, 16, QChar(u'0')));
}

void Registry::writeString(const QString &name, const QString &v)
{
    write(name, StringTag.toString() + quote(v));
}

void Registry::write(const QString &name, const QString &encoded)
{
    if (!m_open) {
        throw RegistryError(u"Cannot store the option \"%1\": the key %2 in \"%3\" is not open"_s
                                .arg(name, KeyPath, absolute(m_file)));
    }
    const QString folder = QFileInfo(m_file).absolutePath();
    // The folder has to exist before the store is written, since the side file is made in it.
    // mkpath() also succeeds when it is already there.
    if (!QDir().mkpath(folder)) {
        throw RegistryError(u"Cannot store the option \"%1\": cannot create the folder \"%2\" "
                            u"for the options file \"%3\""_s
                                .arg(name, folder, absolute(m_file)));
    }
    try {
        // ProfileIni loads the file again before it changes this one value, so options stored by
        // another process since openKey() are kept and become visible here. A name it refuses,
        // such as one with "=", ends in the catch below.
        m_store->writeString(KeyPath, name, encoded);
    } catch (const ProfileIniError &e) {
        throw RegistryError(u"Cannot store the option \"%1\": %2"_s.arg(name, e.message()));
    }
}
