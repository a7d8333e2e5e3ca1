#pragma once
// The program's entry among the desktop's applications: a freedesktop desktop entry
// "Kestrelmarch.desktop" in the user's applications folder, so that file managers offer the
// program under "Open With" and hand it the chosen files and folders as arguments. The
// entry is the only record of it: whether it exists is asked of the file system each time.

#include <QString>

class SendTo
{
public:
    static QString fileName() { return QStringLiteral("Kestrelmarch.desktop"); }
    // The program's icon, a file the build writes into the program folder.
    static QString iconFileName() { return QStringLiteral("kestrelmarch.png"); }

    // The user's applications folder ($XDG_DATA_HOME/applications); empty when there is
    // none. Tests set XDG_DATA_HOME or pass a folder of their own.
    static QString defaultFolder();

    explicit SendTo(const QString &folder = defaultFolder());

    QString folder() const { return m_folder; }
    // The entry's path; empty when there is no folder.
    QString shortcutPath() const;
    bool exists() const;

    // Writes the entry for program (its full path), replacing one that is there, through a
    // side file, so that a failed write leaves what was there. The program's folder is the
    // entry's working folder. False when there is no folder, it cannot be made or written,
    // or the path cannot be written in the entry (a name that is not UTF-8).
    bool create(const QString &program, const QString &description) const;
    // Deletes the entry; false when it is not there or cannot be deleted.
    bool remove() const;

    // The desktop entry's text for program, or empty when the path cannot be written in it.
    static QByteArray entryText(const QString &program, const QString &description);
    // One argument of an Exec line, quoted by the Desktop Entry rules, then escaped as a
    // string value.
    static QString execArgument(const QString &argument);
    // The working folder written for program: its folder without a trailing "/", the root
    // keeping its "/".
    static QString workingFolder(const QString &program);
    // The icon written for program: the icon file in its folder.
    static QString iconPath(const QString &program);

private:
    QString m_folder;
};
