#pragma once
// Language files: one file gives the title of every window but the main one, the caption
// of every named component, and the numbered messages. This is the file side; the walk
// over the windows that puts the captions on them lives with the windows.

#include "ProfileIni.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>

// A language file that could not be written; what() and message() name the file.
class LanguageFileError : public std::runtime_error
{
public:
    explicit LanguageFileError(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// One language file, read once with the INI rules of ProfileIni: names compared without
// case, blanks around keys and values dropped, the first of two equal keys wins, values cut
// at 2047 characters. A missing, empty or unreadable file reads as one without sections.
class LanguageFile
{
public:
    // The title a window gets when its section has no key for it.
    static QString defaultTitle() { return QStringLiteral("Kestrelmarch"); }
    // The built-in text is written here in the program folder, applied and deleted.
    static QString tempFileName() { return QStringLiteral("temp.lng"); }
    // The caption export goes here in the program folder, apart from "temp.lng", so the
    // next application of the built-in text cannot overwrite and delete a translator's
    // export.
    static QString captionsFileName() { return QStringLiteral("captions.lng"); }

    explicit LanguageFile(const QString &path);
    LanguageFile(const LanguageFile &) = delete;
    LanguageFile &operator=(const LanguageFile &) = delete;

    // One section's keys, compared without case; the first of two equal keys wins.
    class Section
    {
    public:
        std::optional<QString> value(QStringView key) const;
        // The same without a copy; the view lives as long as the LanguageFile.
        std::optional<QStringView> view(QStringView key) const;

        // Compares and hashes without case and without copying: the views point into the
        // lines that the file holds.
        struct CaselessKey
        {
            QStringView text;
            friend bool operator==(CaselessKey a, CaselessKey b)
            {
                return a.text.compare(b.text, Qt::CaseInsensitive) == 0;
            }
            friend size_t qHash(CaselessKey key, size_t seed) noexcept;
        };

    private:
        friend class LanguageFile;
        QHash<CaselessKey, QStringView> m_values;
    };

    // Why the file could not be read (naming it); empty when it was read or is missing.
    QString readError() const { return m_ini.readError(); }

    // The section named so (without case), or nullptr when the file has none.
    const Section *section(QStringView name) const;

    // The value of the key named like the window in the section named like the window;
    // defaultTitle() when there is none.
    QString windowTitle(const QString &window) const;
    // The value of the component's key in the window's section; nothing when there is none.
    std::optional<QString> caption(const QString &window, const QString &component) const;
    // The [CustomMessages] section as "key=value" lines in file order, empty values and
    // repeated keys kept in place (positions count lines, not keys).
    const QStringList &messages() const { return m_messages; }

    // Writes the built-in English text to path, line by line with CR LF, replacing a file of
    // that name. Throws LanguageFileError naming the file when it cannot be written; a file
    // written only in part is removed.
    static void writeBuiltInText(const QString &path);
    // Applying the built-in text: writes it to appDir's "temp.lng", calls apply with that
    // path, and deletes the file again, also when apply throws; a failure to delete is
    // ignored. Throws LanguageFileError naming the file when it cannot be written.
    static void applyBuiltInText(const QString &appDir,
                                 const std::function<void(const QString &path)> &apply);

    // What one window shows: its name, its title and the non-empty caption of each named
    // component, in component order.
    struct WindowCaptions
    {
        QString window;
        QString title;
        QList<std::pair<QString, QString>> captions;
    };
    // Writes each window's title under its own name and each caption under its component's
    // name, in the window's section, into the INI file at path: values already there are
    // replaced in place, the rest is added, nothing else in the file is touched. A caption
    // that holds a line break cannot be one INI line and is left out. Throws
    // ProfileIniError naming the file when it cannot be written; the file is then as it was.
    static void exportCaptions(const QString &path, const QList<WindowCaptions> &windows);

private:
    ProfileIni m_ini; // the file's text, which the sections' views point into
    QList<std::pair<QStringView, Section>> m_sections;
    QStringList m_messages;
};
