#include "LanguageFile.h"

#include "LocalFile.h"
#include "LocalPath.h"
#include "MessageList.h"
#include "ProfileIni.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

LanguageFileError::LanguageFileError(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

namespace {

const QString CustomMessagesSection = u"CustomMessages"_s;

bool holdsLineBreak(const QString &s)
{
    return s.contains(u'\n') || s.contains(u'\r');
}

} // namespace

size_t qHash(LanguageFile::Section::CaselessKey key, size_t seed) noexcept
{
    // Folds by code point, as the caseless comparison does; names are mostly ASCII.
    const QStringView s = key.text;
    size_t h = seed;
    for (qsizetype i = 0; i < s.size(); ++i) {
        char32_t c = s[i].unicode();
        if (c < 0x80) {
            if (c >= u'A' && c <= u'Z')
                c += u'a' - u'A';
        } else {
            if (QChar::isHighSurrogate(c) && i + 1 < s.size() && s[i + 1].isLowSurrogate())
                c = QChar::surrogateToUcs4(char16_t(c), s[++i].unicode());
            c = QChar::toCaseFolded(c);
        }
        h = h * 31 + c;
    }
    return h;
}

LanguageFile::LanguageFile(const QString &path) : m_ini(path)
{
    Section *section = nullptr;
    bool inMessages = false;
    QStringView current;
    for (const ProfileIni::KeyLine &line : m_ini.keyLines()) {
        if (line.section.data() != current.data()) { // the next section begins
            current = line.section;
            inMessages = current.compare(CustomMessagesSection, Qt::CaseInsensitive) == 0;
            section = nullptr;
            if (!inMessages) {
                m_sections.append({current, Section()});
                section = &m_sections.last().second;
            }
        }
        if (inMessages) {
            // Looked up by position, never by key; the lines as readSectionValues gives them.
            QString text;
            text.reserve(line.key.size() + 1 + line.value.size());
            text.append(line.key);
            if (line.hasEquals)
                text.append(u'=').append(line.value);
            m_messages.append(text);
        } else if (!section->m_values.contains(Section::CaselessKey{line.key})) {
            // The first of two equal keys wins; a key without "=" has the empty value.
            section->m_values.insert(Section::CaselessKey{line.key}, line.value);
        }
    }
}

std::optional<QStringView> LanguageFile::Section::view(QStringView key) const
{
    const auto found = m_values.constFind(CaselessKey{key});
    if (found == m_values.cend())
        return std::nullopt;
    return *found;
}

std::optional<QString> LanguageFile::Section::value(QStringView key) const
{
    const std::optional<QStringView> found = view(key);
    return found ? std::optional<QString>(found->toString()) : std::nullopt;
}

const LanguageFile::Section *LanguageFile::section(QStringView name) const
{
    for (const auto &[sectionName, section] : m_sections) {
        if (sectionName.compare(name, Qt::CaseInsensitive) == 0)
            return &section;
    }
    return nullptr;
}

QString LanguageFile::windowTitle(const QString &window) const
{
    return caption(window, window).value_or(defaultTitle());
}

std::optional<QString> LanguageFile::caption(const QString &window, const QString &component) const
{
    const Section *s = section(window);
    return s ? s->value(component) : std::nullopt;
}

void LanguageFile::writeBuiltInText(const QString &path)
{
    static const QByteArray bytes = [] {
        QByteArray text;
        for (const QString &line : MessageList::builtInText())
            text += line.toUtf8() + "\r\n";
        return text;
    }();
    // A plain write, not a side file and rename: the file lives only until it is applied,
    // so flushing it to disk would only cost time.
    const QString reason = LocalFile::writeInPlace(path, bytes);
    if (!reason.isEmpty()) {
        LocalFile::remove(path); // half a language is not applied
        throw LanguageFileError(u"Cannot write the file \"%1\" (%2)."_s.arg(
            LocalPath::display(QFileInfo(path).absoluteFilePath()), reason));
    }
}

void LanguageFile::applyBuiltInText(const QString &appDir,
                                    const std::function<void(const QString &)> &apply)
{
    const QString path = QDir(appDir).filePath(tempFileName());
    writeBuiltInText(path);
    struct Remove
    {
        const QString &path;
        ~Remove() { LocalFile::remove(path); }
    } remove{path};
    apply(path);
}

void LanguageFile::exportCaptions(const QString &path, const QList<WindowCaptions> &windows)
{
    // One write of the file for the whole export: a key at a time would rewrite it a hundred
    // times, and a failure leaves the last export whole.
    QList<ProfileIni::Write> writes;
    for (const WindowCaptions &w : windows) {
        if (!holdsLineBreak(w.title))
            writes.append({w.window, w.window, w.title});
        for (const auto &[component, text] : w.captions) {
            if (!text.isEmpty() && !holdsLineBreak(text))
                writes.append({w.window, component, text});
        }
    }
    ProfileIni(path).writeStrings(writes);
}
