#pragma once
// The languages the options dialog offers: every "*.lng" file under the program's
// "Language" folder, at any depth, and what each file says of itself in its [Language]
// section.

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace LanguageChoice {

// The folder searched: "Language/" in the program folder (appDir ends with "/").
QString languageFolder(const QString &appDir);

// Every file whose name ends in ".lng" (in any case) under root and its subfolders, in the
// order of their whole paths compared without regard to case. Nothing when root is not a
// folder that can be read. Links to folders are not followed, so a loop cannot hold the
// search.
std::optional<QStringList> findLanguageFiles(const QString &root);

struct Details
{
    QString name;
    QString translator;
    QString email;
    int build = 0; // 0 when missing or not a whole number
};

// The [Language] values of the file at path; a missing value reads as "Unknown", a missing
// or unreadable file as one without values.
Details readDetails(const QString &path);

// The program's build: the fourth number of its dotted version (0 when there is none).
int programBuild(const QString &versionDotted);

} // namespace LanguageChoice

// The dialog's file search: finds the language files under its root folder and keeps them
// in their sorted order until the next search.
class LanguageSearch : public QObject
{
    Q_OBJECT

public:
    explicit LanguageSearch(const QString &name, QObject *parent = nullptr);

    QString RootDirectory;
    // False when the root folder cannot be searched; the list is then empty.
    bool Search();
    const QStringList &Files() const { return m_files; }

private:
    QStringList m_files;
};
