#pragma once

#include "WholeFile.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

// A failed INI write; what() and message() name the file.
class ProfileIniError : public std::runtime_error
{
public:
    explicit ProfileIniError(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// One INI file read and written with the Windows profile semantics that language files,
// presets, "version.ini" and the caption export rely on.
//
// We keep our own reader/writer because QSettings and inih differ from those semantics:
// QSettings compares keys with case, rewrites the whole file in its own order and drops
// comments, escapes and unquotes values, and writes LF; inih lets the last of two equal
// keys win (or reports duplicates), keeps no file for writing and cuts lines at its own
// buffer. Here names are compared without case, the first of two equal keys wins, the
// file's order, comments and unknown lines survive a write, values are replaced in place
// and lines are written with CR LF.
//
// The file is read when the object is made; every write reads the file again, applies the
// change and writes the whole file through a side file that is renamed over it.
class ProfileIni
{
public:
    // The longest value a read returns; longer values are cut.
    static constexpr int MaxValueLength = 2047;

    // Reads the file now; a missing or unreadable file reads as empty. Only a regular file
    // of at most maxBytes is read (a FIFO, a device or a huge file is refused without
    // blocking). Qt resource paths (":/...") work for reading.
    explicit ProfileIni(const QString &path, qint64 maxBytes = WholeFile::SmallFileLimit);

    QString path() const { return m_path; }
    // True when the file exists but could not be read (it then reads as empty).
    bool readFailed() const { return m_readFailed; }
    // Why it could not be read, naming the file; empty when it was read or is missing.
    QString readError() const { return m_readError; }

    bool sectionExists(const QString &section) const;
    QString readString(const QString &section, const QString &key,
                       const QString &defaultValue) const;
    // The value's leading decimal number (optional sign); the default when the key is
    // missing, has no leading digits or its number does not fit 32 bits.
    int readInteger(const QString &section, const QString &key, int defaultValue) const;
    // The section's keys in file order, the first occurrence of each.
    QStringList readSection(const QString &section) const;
    // The section's "key=value" lines in file order (comments and blank lines skipped,
    // empty values and duplicate keys kept in place, blanks around key and value trimmed).
    QStringList readSectionValues(const QString &section) const;
    // Section names in file order, the first occurrence of each.
    QStringList sections() const;
    // One key line as the reads see it: its section, its key, its value cut at
    // MaxValueLength, and whether the line has an "=" at all. The views point into this
    // object's copy of the file and live as long as it is not written.
    struct KeyLine
    {
        QStringView section;
        QStringView key;
        QStringView value;
        bool hasEquals = false;
    };
    // Every key line in file order, in one pass and without copies, leaving out the lines of
    // a repeated section as the reads do. For readers that take the whole file: a language
    // file is read whole at every activation of the main window.
    QList<KeyLine> keyLines() const;

    // The whole trimmed value, not cut to MaxValueLength; nothing when the key is missing.
    std::optional<QString> rawValue(const QString &section, const QString &key) const;

    // Replaces the key's first occurrence in place, else appends the key at the end of its
    // section, else appends the section at the end of the file; then writes the whole file
    // at once. Throws ProfileIniError when the file cannot be written, when an existing file
    // cannot be read (writing would lose it), or when a name or value would break the
    // line structure (a line break anywhere, "=" in a key, "]" in a section name).
    void writeString(const QString &section, const QString &key, const QString &value);

    struct Write
    {
        QString section;
        QString key;
        QString value;
    };
    // Each write as writeString does it, in order, and the whole file written once at the
    // end: all of them or, when anything fails, none.
    void writeStrings(const QList<Write> &writes);

private:
    struct Line;
    void load();
    void check(const Write &write) const;
    void apply(const Write &write);
    void save() const;
    int sectionHeader(const QString &section) const; // line index, or -1
    int sectionEnd(int header) const;                // first line after the section
    int keyLine(const QString &section, const QString &key) const;

    QString m_path;
    QStringList m_lines; // without their line ends
    bool m_bom = false;
    bool m_readFailed = false;
    QString m_readError;
    qint64 m_maxBytes;
};
