#include "LanguageChoice.h"

#include "LanguageFile.h"
#include "LocalFile.h"


#include <algorithm>

using namespace Qt::StringLiterals;

namespace LanguageChoice {

QString languageFolder(const QString &appDir)
{
    return appDir + "Language/"_L1;
}

std::optional<QStringList> findLanguageFiles(const QString &root)
{
    // By the bytes of the names, as the program folder's name need not be UTF-8; only
    // regular files, so a FIFO or a link to a device named *.lng is never opened.
    std::optional<QStringList> files = LocalFile::regularFilesUnder(root, u".lng"_s);
    if (!files)
        return std::nullopt;
    QStringList &found = *files;
    std::sort(found.begin(), found.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b; // names equal but for case: a fixed order all the same
    });
    return found;
}

Details readDetails(const QString &path)
{
    const QString missingText = u"Unknown"_s;
    const LanguageFile file(path);
    const LanguageFile::Section *section = file.section(u"Language");
    auto value = [&](QStringView key) -> std::optional<QString> {
        return section ? section->value(key) : std::nullopt;
    };
    Details d;
    d.name = value(u"Name").value_or(missingText);
    d.translator = value(u"Translator").value_or(missingText);
    d.email = value(u"TranslatorEmail").value_or(missingText);
    bool ok = false;
    const int build = value(u"Build").value_or(QString()).toInt(&ok);
    d.build = ok ? build : 0;
    return d;
}

int programBuild(const QString &versionDotted)
{
    const QStringList parts = versionDotted.split(u'.');
    if (parts.size() != 4)
        return 0;
    bool ok = false;
    const int build = parts.last().toInt(&ok);
    return ok ? build : 0;
}

} // namespace LanguageChoice

LanguageSearch::LanguageSearch(const QString &name, QObject *parent) : QObject(parent)
{
    setObjectName(name);
}

bool LanguageSearch::Search()
{
    std::optional<QStringList> found = LanguageChoice::findLanguageFiles(RootDirectory);
    m_files = found.value_or(QStringList());
    return found.has_value();
}
